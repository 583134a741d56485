/* A loop that polls without pause, as a DOS program does: non-blocking reads of an empty pipe,
 * for SECONDS (default 12), then it ends by itself. It shows what a busy poll costs. */
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 12.0;
  int fds[2];
  if (pipe(fds) != 0 || fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) return 1;
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  char c;
  unsigned long polls = 0;
  do {
    for (int i = 0; i < 10000; ++i, ++polls) {
      if (read(fds[0], &c, 1) == 1) return 2; /* nothing is ever written */
    }
    clock_gettime(CLOCK_MONOTONIC, &now);
  } while ((now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9 < seconds);
  return polls > 0 ? 0 : 1;
}
