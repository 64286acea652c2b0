/*
 * Times the two exports as a host sees them: linked against the shared
 * library (zeltcrypt.dll through its import library on Windows), with a
 * 24-character password. Prints the median of interleaved repetitions in
 * nanoseconds per call, so that the DLL under wine and the Linux library
 * can be compared on one machine:
 *
 *   host_timing [REPETITIONS]
 */
#include "zeltcrypt/zeltcrypt.h"

#include <stdio.h>
#include <stdlib.h>

#if defined(_WIN32)
#include <windows.h>
static double Now(void)
{
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return (double)count.QuadPart * 1e9 / (double)frequency.QuadPart;
}
#else
#include <time.h>
static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}
#endif

enum { Calls = 100000, MaxRepetitions = 101 };

static const char Key[] = "bench key text 16+";
static const char Password[] = "CorrectHorseBatteryStapl";

static int Compare(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
    int repetitions = argc > 1 ? atoi(argv[1]) : 21, r, i, sum = 0;
    double encrypt[MaxRepetitions], decrypt[MaxRepetitions], start;
    char text[ZELTCRYPT_OUT_SIZE], out[ZELTCRYPT_OUT_SIZE];
    if (repetitions < 1 || repetitions > MaxRepetitions)
        repetitions = 21;
    if (EncryptPassword(Key, Password, text, sizeof text) != ZELTCRYPT_OK)
        return 1;
    for (r = 0; r < repetitions; ++r) {
        start = Now();
        for (i = 0; i < Calls; ++i)
            sum += EncryptPassword(Key, Password, out, sizeof out);
        encrypt[r] = (Now() - start) / Calls;
        start = Now();
        for (i = 0; i < Calls; ++i)
            sum += DecryptPassword(Key, text, out, sizeof out);
        decrypt[r] = (Now() - start) / Calls;
    }
    qsort(encrypt, (size_t)repetitions, sizeof encrypt[0], Compare);
    qsort(decrypt, (size_t)repetitions, sizeof decrypt[0], Compare);
    printf("EncryptPassword %.1f ns\nDecryptPassword %.1f ns\n", encrypt[repetitions / 2],
           decrypt[repetitions / 2]);
    return sum != 0;
}
