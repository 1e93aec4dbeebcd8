// Another program holding a file: opens PATH for reading and writing,
// sharing nothing, and keeps it open until the file RELEASE exists. With
// "shareread" it shares reading, as an editor that has the file open does.
//
//   zorva_hold_file PATH RELEASE [shareread]
//
// Prints "held" once the file is open and "released" when it lets go; exits
// 1 with the error code when PATH cannot be opened that way.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool shareRead = argc == 4 && std::strcmp(argv[3], "shareread") == 0;
    if (argc != 3 && !shareRead) {
        std::printf("usage: zorva_hold_file PATH RELEASE [shareread]\n");
        return 2;
    }
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, shareRead ? FILE_SHARE_READ : 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("cannot hold %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    // The caller waits for this line before it goes on.
    std::printf("held\n");
    std::fflush(stdout);
    while (GetFileAttributesA(argv[2]) == INVALID_FILE_ATTRIBUTES)
        Sleep(50);
    CloseHandle(file);
    std::printf("released\n");
    std::fflush(stdout);
    return 0;
}
