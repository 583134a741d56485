// kvtctl serve in kvtctl itself: the exporter is the program kvtctl-serve beside it, which links
// the HTTP, TLS and YAML libraries that kvtctl's other commands have no use for. The command line
// goes over as it was given; kvtctl-serve reads it with the same table.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ctl/commands.h"
#include "ctl/exit_codes.h"
#include "ctl/program_beside.h"

int RunServe(const CtlOptions&) {
  const std::string exporter = ProgramBeside("kvtctl-serve");
  char** arguments = KeptProgramArguments();
  if (exporter.empty() || arguments == nullptr) {
    std::fprintf(stderr,
                 "kvtctl: serve: the exporter kvtctl-serve is not installed beside kvtctl; "
                 "install the whole package (make install)\n");
    return EXIT_FILE;
  }
  execv(exporter.c_str(), arguments);
  std::fprintf(stderr, "kvtctl: serve: cannot start %s: %s\n", exporter.c_str(),
               std::strerror(errno));
  return EXIT_FILE;
}
