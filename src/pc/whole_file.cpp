#include "pc/whole_file.h"

#include "pc/dos_files.h"

namespace pc {
namespace {

using CreateCall = int (*)(const char* path, FileHandle* handle);

int WriteWholeFileBy(CreateCall create, const char* path, const void* bytes, size_t size) {
  FileHandle handle = 0;
  if (int error = create(path, &handle)) return error;
  size_t written = 0;
  const int error = WriteBytes(handle, size, bytes, &written);
  if (error || written != size) {
    DiscardFile(handle);
    return error ? error : DOS_GENERAL_FAILURE;
  }
  return CloseFile(handle);
}

}  // namespace

int WriteWholeFile(const char* path, const void* bytes, size_t size) {
  return WriteWholeFileBy(CreateFile, path, bytes, size);
}

int WriteWholeHostFile(const char* hostPath, const void* bytes, size_t size) {
  return WriteWholeFileBy(CreateHostFile, hostPath, bytes, size);
}

}  // namespace pc
