/* tool_lines: what the zeltcrypt tool makes of a large file, command by
 * command, into a file (-o) and to standard output: lines a second on every
 * core and on one, its peak memory, and, on one core, its time against the
 * library's own for the calls a line needs, made here in memory on the same
 * lines (the least of three runs of each, taken in turn), by the clock and
 * by the processor time each was given, which another program on the same
 * core does not lengthen.
 *
 *     build/test/bench/tool_lines build/test/tools/zeltcrypt [LINES]
 *
 * LINES defaults to 1,000,000; the file is made in a fresh folder under
 * TMPDIR and removed again. Linux only (affinity, wait4's peak memory). */
#define _GNU_SOURCE
#include "zeltcrypt/zeltcrypt.h"

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static const char OldKey[] = "bench key text 1";
static const char NewKey[] = "bench key text 2";

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void Fail(const char* what)
{
    perror(what);
    exit(1);
}

static double Seconds(struct timeval t)
{
    return (double)t.tv_sec + (double)t.tv_usec / 1e6;
}

static double ThreadTime(void)
{
    struct timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Runs the tool with argv, its standard output to /dev/null, on every core
 * or on the one this process runs on; the wall time, the peak memory in MiB
 * through *peak and the processor time (user and system) through *cpu. */
static double RunTool(char* const argv[], int oneCore, double* peak, double* cpu)
{
    cpu_set_t all, one;
    if (sched_getaffinity(0, sizeof all, &all) != 0)
        Fail("sched_getaffinity");
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    if (oneCore && sched_setaffinity(0, sizeof one, &one) != 0)
        Fail("sched_setaffinity");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const double start = Now();
    pid_t child;
    if (posix_spawn(&child, argv[0], &actions, NULL, argv, environ) != 0)
        Fail(argv[0]);
    int status;
    struct rusage usage;
    if (wait4(child, &status, 0, &usage) != child)
        Fail("wait4");
    const double seconds = Now() - start;
    posix_spawn_file_actions_destroy(&actions);
    if (oneCore && sched_setaffinity(0, sizeof all, &all) != 0)
        Fail("sched_setaffinity");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "tool_lines: %s %s failed\n", argv[0], argv[1]);
        exit(1);
    }
    *peak = (double)usage.ru_maxrss / 1024.0;
    *cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    return seconds;
}

/* The calls a line of each command needs, made in memory: encrypt one
 * encryption; decrypt and check a decryption and an encryption (the verdict
 * encrypts the password back to its text); rekey those two, then the
 * encryption under the new key text and the decryption that checks it.
 * The wall time; the thread's processor time through *cpu. */
static double TimeCalls(const char* command, char** passwords, char** texts, size_t lines, double* cpu)
{
    const int encrypts = strcmp(command, "encrypt") == 0;
    const int rekeys = strcmp(command, "rekey") == 0;
    char out[ZELTCRYPT_OUT_SIZE], back[ZELTCRYPT_OUT_SIZE];
    const double start = Now(), startCpu = ThreadTime();
    for (size_t i = 0; i < lines; ++i) {
        if (!encrypts && DecryptPassword(OldKey, texts[i], out, sizeof out) != 0)
            Fail("DecryptPassword");
        if (EncryptPassword(OldKey, passwords[i], back, sizeof back) != 0)
            Fail("EncryptPassword");
        if (rekeys && (EncryptPassword(NewKey, out, back, sizeof back) != 0 ||
                       DecryptPassword(NewKey, back, out, sizeof out) != 0))
            Fail("the new key's calls");
    }
    *cpu = ThreadTime() - startCpu;
    return Now() - start;
}

enum { PasswordRoom = 48 };

/* Line i: its password, of 8 to 24 characters (one, two and three blocks
 * in turn), and the text that it encrypts to under OldKey. */
static void MakeLine(size_t i, char password[PasswordRoom], char text[ZELTCRYPT_OUT_SIZE])
{
    snprintf(password, PasswordRoom, "%.*s%08zu", (int)(i % 3) * 8, "password-of-lengths-8-24", i % 100000000);
    if (EncryptPassword(OldKey, password, text, ZELTCRYPT_OUT_SIZE) != 0)
        Fail("EncryptPassword");
}

static void WriteFile(const char* path, const char* bytes, mode_t mode)
{
    FILE* f = fopen(path, "w");
    if (!f || fputs(bytes, f) == EOF || fclose(f) != 0 || chmod(path, mode) != 0)
        Fail(path);
}

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: tool_lines TOOL [LINES]\n");
        return 2;
    }
    const size_t lines = argc == 3 ? strtoul(argv[2], NULL, 10) : 1000000;
    const char* tmp = getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
    char dir[4096];
    snprintf(dir, sizeof dir, "%s/tool_lines.XXXXXX", tmp);
    if (!mkdtemp(dir))
        Fail("mkdtemp");
    char oldKey[4200], newKey[4200], passwordsFile[4200], textsFile[4200], outFile[4200];
    snprintf(oldKey, sizeof oldKey, "%s/old.key", dir);
    snprintf(newKey, sizeof newKey, "%s/new.key", dir);
    snprintf(passwordsFile, sizeof passwordsFile, "%s/passwords.txt", dir);
    snprintf(textsFile, sizeof textsFile, "%s/texts.txt", dir);
    snprintf(outFile, sizeof outFile, "%s/out.txt", dir);
    WriteFile(oldKey, "bench key text 1\n", 0600);
    WriteFile(newKey, "bench key text 2\n", 0600);

    /* The files first, and the tool's runs, so that its peak memory is its
     * own: a child's high-water mark starts from the process it was spawned
     * from. */
    FILE* p = fopen(passwordsFile, "w");
    FILE* t = fopen(textsFile, "w");
    if (!p || !t)
        Fail("the input files");
    for (size_t i = 0; i < lines; ++i) {
        char password[PasswordRoom], text[ZELTCRYPT_OUT_SIZE];
        MakeLine(i, password, text);
        fprintf(p, "%s\n", password);
        fprintf(t, "%s\n", text);
    }
    if (fclose(p) != 0 || fclose(t) != 0)
        Fail("the input files");

    /* Each command into a file, then to standard output (check writes
     * there only). */
    const struct {
        const char* command;
        int toFile;
    } rows[] = {{"encrypt", 1}, {"decrypt", 1}, {"rekey", 1}, {"check", 0},
                {"encrypt", 0}, {"decrypt", 0}, {"rekey", 0}};
    enum { Rows = sizeof rows / sizeof *rows };
    double all[Rows], one[Rows], calls[Rows], oneCpu[Rows], callsCpu[Rows], peak[Rows], unused;
    char* argsOf[Rows][10];
    for (size_t r = 0; r < Rows; ++r) {
        const char* command = rows[r].command;
        char** args = argsOf[r];
        int n = 0;
        args[n++] = argv[1];
        args[n++] = (char*)command;
        args[n++] = "--key-file";
        args[n++] = oldKey;
        if (strcmp(command, "rekey") == 0) {
            args[n++] = "--new-key-file";
            args[n++] = newKey;
        }
        if (rows[r].toFile) {
            args[n++] = "-o";
            args[n++] = outFile;
        }
        args[n++] = strcmp(command, "encrypt") == 0 ? passwordsFile : textsFile;
        args[n] = NULL;
        all[r] = RunTool(args, 0, &peak[r], &unused);
        unlink(outFile);
    }

    /* Then the same calls in memory, on the same lines. */
    char** passwords = calloc(lines, sizeof *passwords);
    char** texts = calloc(lines, sizeof *texts);
    if (!passwords || !texts)
        Fail("calloc");
    for (size_t i = 0; i < lines; ++i) {
        char password[PasswordRoom], text[ZELTCRYPT_OUT_SIZE];
        MakeLine(i, password, text);
        passwords[i] = strdup(password);
        texts[i] = strdup(text);
        if (!passwords[i] || !texts[i])
            Fail("strdup");
    }
    /* On one core, the tool's run and the same calls in memory in turn,
     * the least of three of each, so that both meet the same load of a
     * shared machine. */
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    if (sched_setaffinity(0, sizeof here, &here) != 0)
        Fail("sched_setaffinity");
    for (size_t r = 0; r < Rows; ++r) {
        for (int repetition = 0; repetition < 3; ++repetition) {
            double toolCpu, libraryCpu;
            const double tool = RunTool(argsOf[r], 0, &unused, &toolCpu);
            const double library = TimeCalls(rows[r].command, passwords, texts, lines, &libraryCpu);
            one[r] = repetition == 0 || tool < one[r] ? tool : one[r];
            calls[r] = repetition == 0 || library < calls[r] ? library : calls[r];
            oneCpu[r] = repetition == 0 || toolCpu < oneCpu[r] ? toolCpu : oneCpu[r];
            callsCpu[r] = repetition == 0 || libraryCpu < callsCpu[r] ? libraryCpu : callsCpu[r];
            unlink(outFile);
        }
    }
    printf("%zu lines; seconds are wall time, memory the tool's peak resident set; the last column is\n"
           "the same ratio in processor time\n", lines);
    printf("%-8s %-7s %14s %10s %14s %16s %10s\n", "command", "output", "lines/s, all", "peak MiB", "lines/s, one",
           "one core/calls", "(cpu)");
    for (size_t r = 0; r < Rows; ++r)
        printf("%-8s %-7s %14.0f %10.1f %14.0f %15.2fx %9.2fx\n", rows[r].command, rows[r].toFile ? "file" : "stdout",
               (double)lines / all[r], peak[r], (double)lines / one[r], one[r] / calls[r], oneCpu[r] / callsCpu[r]);
    for (size_t i = 0; i < lines; ++i) {
        free(passwords[i]);
        free(texts[i]);
    }
    free(passwords);
    free(texts);
    unlink(oldKey);
    unlink(newKey);
    unlink(passwordsFile);
    unlink(textsFile);
    rmdir(dir);
    return 0;
}
