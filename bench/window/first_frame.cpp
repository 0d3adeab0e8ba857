/* Times a program from its exec to its first presented frame.
 *
 *   first_frame PROGRAM [ARGS...]
 *
 * Takes CLOCK_MONOTONIC, spawns the program with its stdout on a pipe and waits for the line
 * "first-frame <CLOCK_MONOTONIC ns>" the program prints right after its first present (the game with
 * --report-first-frame, bench/window/bare_sdl_window likewise). Prints "<ms to first frame> <ms to exit>"
 * and exits with the program's status (1 if it never reported a frame). */
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static long long MonotonicNs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    int out[2];
    if (pipe(out) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const long long start = MonotonicNs();
    pid_t pid;
    if (posix_spawn(&pid, argv[1], &actions, NULL, argv + 1, environ) != 0) {
        perror(argv[1]);
        return 1;
    }
    close(out[1]);
    FILE* child = fdopen(out[0], "r");
    char line[512];
    long long first = -1;
    while (fgets(line, sizeof line, child))
        if (first < 0 && !strncmp(line, "first-frame ", 12)) first = atoll(line + 12);
    fclose(child);
    int status = 0;
    waitpid(pid, &status, 0);
    const long long end = MonotonicNs();
    if (first < 0) {
        fprintf(stderr, "%s reported no first frame\n", argv[1]);
        return 1;
    }
    printf("%.2f %.2f\n", (first - start) / 1e6, (end - start) / 1e6);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
