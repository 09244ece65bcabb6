#pragma once

/*
 * Serial-link library: the lines to the control unit, to the test point selectors and to a
 * selector's configuration port. Plain C entries, bound by name at run time.
 *
 * Ports
 *   "COM1" to "COM4" (any letter case) are the devices /dev/ttyS0 to /dev/ttyS3, unless the
 *   environment variable VAXEL9_COM1 to VAXEL9_COM4 names another device path; it is read at
 *   each open. Any other port name is refused. A port that is already open through this library
 *   is refused too; the first handle stays valid. So is a port that another program holds (its
 *   lock file in /var/lock, named after the device's own path whichever link led to it), under
 *   any name of the device, until that program closes it or ends.
 *
 * Open arguments (an invalid value: not opened, result 0)
 *   parity     "NONE", "ODD" or "EVEN" (any letter case)
 *   stop bits  1 or 2
 *   word       5 to 8 bits
 *   baud rate  one of 50, 75, 110, 134, 150, 200, 300, 600, 1200, 1800, 2400, 4800, 9600,
 *              19200, 38400, 57600, 115200
 *   time-out   1 ms or more; bounds every wait for an answer, however many bytes come. A write
 *              may also take the time the bytes need on the wire at the line's rate.
 *   answ       (vaxel9Open2) 0 or 1; the flag of each command decides whether it awaits an answer.
 *   No flow control; the modem lines are left alone.
 *
 * Handles
 *   1 or more for an open line, counted up from 1 so that a closed handle is not soon handed
 *   out again. Both families of entries share one table: either close function closes any open
 *   handle. Closing an unknown or already closed handle returns 0. Lines still open when the
 *   library is unloaded are closed.
 *
 * Threads
 *   No QCoreApplication is needed. Each open line runs its port on a thread of its own, so the
 *   entries may be called from any thread, with or without a Qt event loop; calls on one line
 *   run one after the other.
 *
 * Tap command frame (10 bytes, host to device)
 *   0     0xA5            start
 *   1     sequence        one more than the previous command that the library sent, on any
 *                         line, modulo 256; never started again when a line opens, so that a
 *                         late answer to a closed line's command never passes for the answer to
 *                         a command of a line opened again on the device
 *   2     cmd             command code (8 test point selector input, 9 Quivera module)
 *   3, 4  grp             group number, 16-bit two's complement, high byte first
 *   5, 6  tap             tap number, likewise
 *   7     stt             state code (2 ON, 0 OFF, 1 ATT)
 *   8     answ            1: the device answers; 0: it stays silent
 *   9     check           makes the sum of bytes 0 to 9 a multiple of 256
 *
 * Answer frame (4 bytes, device to host, sent only when answ is 1)
 *   0     0x5A            start
 *   1     sequence        the sequence byte of the command answered
 *   2     status          0 done; 1 to 255 the device's refusal code
 *   3     check           makes the sum of bytes 0 to 3 a multiple of 256
 *   Bytes before a start byte, frames with a wrong check and answers to an earlier command
 *   (another sequence byte) are passed over while the time-out runs.
 *
 * vaxel9SetTap results
 *   0                         done: answered with status 0, or written when answ is 0
 *   -1 to -255                the device refused; the code is the negated status byte
 *   VAXEL9_ERROR_HANDLE       unknown or closed handle; nothing sent
 *   VAXEL9_ERROR_ARGUMENT     grp or tap outside -32768..32767, stt or cmd outside 0..255, answ
 *                             not 0 or 1; nothing sent
 *   VAXEL9_ERROR_LINE         the frame could not be written, or the line failed (device gone)
 *   VAXEL9_ERROR_NO_ANSWER    nothing came within the time-out
 *   VAXEL9_ERROR_GARBAGE      bytes came, but no valid answer to this command within the time-out
 *                             (noise, or an answer to another command)
 *   Input waiting on the line before a command is discarded.
 *
 * rs232Send returns the number of bytes written within the time-out (0 for a length of 0 or
 * less), or -1 for an unknown handle or a null buffer with a positive length. Input waiting on
 * the line before a send of 1 byte or more is discarded, as before a command: what rs232Get
 * reads next came after the send. After an rs232Get that ended at its time-out, the next send
 * first waits until nothing has come for one time-out, and drops what came meanwhile: an answer
 * still on its way to the earlier step does not pass for the answer to this send. A line that
 * does not fall quiet within ten time-outs sends nothing (result 0).
 * rs232Get stores received bytes from gmess[0], at most maxlen, stopping after the byte equal to
 * carac_fin (0 to 255; any other value stops on no byte). It waits at most the time-out plus the
 * time maxlen bytes need on the wire, and returns the number stored: 0 when nothing came. It
 * returns -1 for an unknown handle, a null buffer with a positive maxlen, or a line that failed
 * before any byte was stored. Elements not written keep what the caller put there.
 * rs232Open(fname, section) opens nothing and returns 0: settings come through rs232Open2.
 */

#include <stdint.h>

#if defined(__GNUC__)
#define VAXEL9_EXPORT __attribute__((visibility("default")))
#else
#define VAXEL9_EXPORT
#endif

#define VAXEL9_ERROR_HANDLE (-1001)
#define VAXEL9_ERROR_ARGUMENT (-1002)
#define VAXEL9_ERROR_LINE (-1003)
#define VAXEL9_ERROR_NO_ANSWER (-1004)
#define VAXEL9_ERROR_GARBAGE (-1005)

#ifdef __cplusplus
extern "C" {
#endif

VAXEL9_EXPORT int32_t vaxel9Open2(const char* com, const char* parity, int32_t stpbit,
                                  int32_t cdlength, int32_t brate, int32_t timeout, int32_t answ);
VAXEL9_EXPORT int32_t vaxel9Close(int32_t handle);
VAXEL9_EXPORT int32_t vaxel9SetTap(int32_t handle, int32_t grp, int32_t tap, int32_t stt,
                                   int32_t cmd, int32_t answ);

VAXEL9_EXPORT int32_t rs232Open(const char* fname, const char* section);
VAXEL9_EXPORT int32_t rs232Open2(const char* comport, const char* parity, int32_t stop_bits,
                                 int32_t code_length, int32_t baud_rate, int32_t time_out);
VAXEL9_EXPORT int32_t rs232Close(int32_t idcomdev);
VAXEL9_EXPORT int32_t rs232Send(int32_t idcomdev, const char* smess, int32_t length);
VAXEL9_EXPORT int32_t rs232Get(int32_t idcomdev, char* gmess, int32_t maxlen, int32_t carac_fin);

#ifdef __cplusplus
}
#endif
