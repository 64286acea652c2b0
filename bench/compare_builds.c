/*
 * Times two or more builds of the shared library in one process, as a host
 * loads them, so that every build meets the same drift of the machine:
 *
 *   compare_builds [-n LENGTH] LIBRARY...
 *
 * Each build's exports are called in turn, in batches of 2,000 calls with a
 * password of LENGTH characters (24 unless given); prints for each the least and the median batch in
 * cycles per call (x86-64: time-stamp ticks scaled by a chain of 64-bit
 * multiplications, 3 cycles each). The least batch stands for a quiet core.
 * The calibrated floor for as many blocks (ChainFloor.h) is timed in the same
 * batches, and each build's medians are given against its median.
 */
#include "ChainFloor.h"
#include "zeltcrypt/zeltcrypt.h"

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <x86intrin.h>

enum { Batches = 400, Calls = 2000, MaxBuilds = 8 };

/* As the header declares the exports. */
typedef int (*Export)(const char *, const char *, char *, int);

static double TicksPerCycle(void)
{
    double best = 1e30;
    for (int r = 0; r < 50; ++r) {
        uint64_t x = (uint64_t)r | 1;
        const uint64_t start = __rdtsc();
        for (int i = 0; i < 100000; ++i)
            __asm__ volatile("imul %0, %0\n\timul %0, %0\n\timul %0, %0\n\timul %0, %0" : "+r"(x));
        const double ticks = (double)(__rdtsc() - start) / (400000.0 * 3);
        best = ticks < best ? ticks : best;
    }
    return best;
}

static int Compare(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double times[MaxBuilds + 1][2][Batches];

/* The floor's rows, after the builds'. */
static void TimeFloor(double *encrypt, double *decrypt, int blocks, double ticksPerCycle)
{
    uint64_t sink = 0;
    const uint64_t start = __rdtsc();
    for (int i = 0; i < Calls; ++i)
        sink += FloorEncrypt(sink + (uint64_t)i, blocks);
    const uint64_t middle = __rdtsc();
    for (int i = 0; i < Calls; ++i)
        sink += FloorDecrypt(sink + (uint64_t)i, blocks);
    const uint64_t end = __rdtsc();
    __asm__ volatile("" : : "r"(sink));
    *encrypt = (double)(middle - start) / ticksPerCycle / Calls;
    *decrypt = (double)(end - middle) / ticksPerCycle / Calls;
}

int main(int argc, char **argv)
{
    static const char key[] = "bench key text 16+";
    char password[] = "CorrectHorseBatteryStapl";
    Export encrypt[MaxBuilds], decrypt[MaxBuilds];
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "-n") == 0) {
        const int length = atoi(argv[2]);
        if (length < 1 || length > (int)strlen(password)) {
            fprintf(stderr, "compare_builds: a password of 1 to %d characters\n", (int)strlen(password));
            return 2;
        }
        password[length] = '\0';
        first = 3;
    }
    const int builds = argc - first;
    if (builds < 1 || builds > MaxBuilds) {
        fprintf(stderr, "usage: compare_builds [-n LENGTH] LIBRARY... (1 to %d)\n", MaxBuilds);
        return 2;
    }
    for (int b = 0; b < builds; ++b) {
        void *library = dlopen(argv[first + b], RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            fprintf(stderr, "compare_builds: %s\n", dlerror());
            return 1;
        }
        /* Object pointers become function pointers as POSIX has it, not as
         * ISO C would object to. */
        void *symbols[2] = {dlsym(library, "EncryptPassword"), dlsym(library, "DecryptPassword")};
        memcpy(&encrypt[b], &symbols[0], sizeof symbols[0]);
        memcpy(&decrypt[b], &symbols[1], sizeof symbols[1]);
        if (!symbols[0] || !symbols[1]) {
            fprintf(stderr, "compare_builds: %s lacks the exports\n", argv[first + b]);
            return 1;
        }
    }
    const int blocks = ((int)strlen(password) + 7) / 8;
    const double ticksPerCycle = TicksPerCycle();
    char text[ZELTCRYPT_OUT_SIZE], out[ZELTCRYPT_OUT_SIZE];
    int failures = 0;
    for (int r = 0; r < Batches; ++r)
        for (int b = 0; b < builds; ++b) {
            failures += encrypt[b](key, password, text, sizeof text) != ZELTCRYPT_OK;
            const uint64_t start = __rdtsc();
            for (int i = 0; i < Calls; ++i)
                failures += encrypt[b](key, password, out, sizeof out) != ZELTCRYPT_OK;
            const uint64_t middle = __rdtsc();
            for (int i = 0; i < Calls; ++i)
                failures += decrypt[b](key, text, out, sizeof out) != ZELTCRYPT_OK;
            const uint64_t end = __rdtsc();
            times[b][0][r] = (double)(middle - start) / ticksPerCycle / Calls;
            times[b][1][r] = (double)(end - middle) / ticksPerCycle / Calls;
            if (b == builds - 1)
                TimeFloor(&times[builds][0][r], &times[builds][1][r], blocks, ticksPerCycle);
        }
    for (int b = 0; b <= builds; ++b) {
        qsort(times[b][0], Batches, sizeof(double), Compare);
        qsort(times[b][1], Batches, sizeof(double), Compare);
    }
    const double floorEncrypt = times[builds][0][Batches / 2], floorDecrypt = times[builds][1][Batches / 2];
    printf("floor of %d block%s: encryption least %.0f median %.0f, decryption least %.0f median %.0f cycles\n",
           blocks, blocks > 1 ? "s" : "", times[builds][0][0], floorEncrypt, times[builds][1][0], floorDecrypt);
    for (int b = 0; b < builds; ++b)
        printf("%s: EncryptPassword least %.0f median %.0f (%.2fx), DecryptPassword least %.0f median %.0f (%.2fx) "
               "cycles\n",
               argv[first + b], times[b][0][0], times[b][0][Batches / 2], times[b][0][Batches / 2] / floorEncrypt,
               times[b][1][0], times[b][1][Batches / 2], times[b][1][Batches / 2] / floorDecrypt);
    return failures != 0;
}
