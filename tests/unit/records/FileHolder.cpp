// Another process that holds a file open (reading shared, no delete sharing) until told to let
// go: RecordsFileHolder.exe <path> <event name>. It sets "<event name>" once the file is open and
// closes it when "<event name>-release" is set.
#include <windows.h>

#include <string>

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  const std::string name = argv[2];
  HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str());
  HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, (name + "-release").c_str());
  if (!held || !release) return 3;
  HANDLE file = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 4;
  SetEvent(held);
  WaitForSingleObject(release, 60000);
  CloseHandle(file);
  return 0;
}
