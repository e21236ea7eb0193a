#pragma once
// The few process-table calls of the Mac's C library that the program uses,
// declared here only so that its Mac branch can be compiled (never linked) on
// other systems.

#include <stdint.h>

#define PROC_PIDPATHINFO_MAXSIZE 4096

#ifdef __cplusplus
extern "C" {
#endif

// Fills buffer with the pids of all processes; the number of pids, or <= 0 on error.
// With a null buffer, an estimate of that number.
int proc_listallpids(void* buffer, int buffersize);

// The executable path of pid into buffer; its length, or <= 0 on error.
int proc_pidpath(int pid, void* buffer, uint32_t buffersize);

#ifdef __cplusplus
}
#endif
