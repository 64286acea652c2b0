/*
 * What loading the shared library costs a host, in a fresh process each
 * time, where nothing that the library needs is loaded yet:
 *
 *   load_time LIBRARY [RUNS]
 *
 * Starts itself RUNS times (101 unless given); each child times dlopen of
 * LIBRARY with every symbol bound (RTLD_NOW, as the tests load it) and the
 * lookup of both exports, and reports the microseconds. Prints the least
 * and the median run and the libraries that the load brought in.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static int CountObject(struct dl_phdr_info *info, size_t size, void *count)
{
    (void)info;
    (void)size;
    ++*(int *)count;
    return 0;
}

static int LoadOnce(const char *library)
{
    int before = 0, after = 0;
    dl_iterate_phdr(CountObject, &before);
    const double start = Now();
    void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    const int found = handle && dlsym(handle, "EncryptPassword") && dlsym(handle, "DecryptPassword");
    const double end = Now();
    if (!found) {
        fprintf(stderr, "load_time: %s\n", handle ? "the exports are missing" : dlerror());
        return 1;
    }
    dl_iterate_phdr(CountObject, &after);
    printf("%.1f %d\n", end - start, after - before);
    return 0;
}

static int Compare(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--child") == 0)
        return LoadOnce(argv[2]);
    const int runs = argc > 2 ? atoi(argv[2]) : 101;
    if (argc < 2 || argc > 3 || runs < 1 || runs > 10000) {
        fprintf(stderr, "usage: load_time LIBRARY [RUNS (1 to 10000)]\n");
        return 2;
    }
    double *times = malloc(sizeof *times * (size_t)runs);
    int objects = 0;
    char command[4096];
    if (!times || snprintf(command, sizeof command, "'%s' --child '%s'", argv[0], argv[1]) >= (int)sizeof command) {
        fprintf(stderr, "load_time: no room\n");
        return 1;
    }
    for (int r = 0; r < runs; ++r) {
        FILE *child = popen(command, "r");
        if (!child || fscanf(child, "%lf %d", &times[r], &objects) != 2 || pclose(child) != 0) {
            fprintf(stderr, "load_time: a run failed\n");
            return 1;
        }
    }
    qsort(times, (size_t)runs, sizeof *times, Compare);
    printf("%s: loaded in a fresh process in %.0f us least, %.0f us median of %d runs; %d shared object%s"
           " brought in\n",
           argv[1], times[0], times[runs / 2], runs, objects, objects == 1 ? "" : "s");
    free(times);
    return 0;
}
