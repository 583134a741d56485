#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("kvtctl %s\n", KVT_VERSION);
    return 0;
  }
  std::fprintf(stderr, "kvtctl: not built yet\n");
  return 2;
}
