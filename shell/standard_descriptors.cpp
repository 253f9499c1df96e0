// standard_descriptors.cpp -- standard input, output and error that the caller left closed
#include "shell/shell.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool openClosedStandardDescriptors()
{
    // Lowest first: open() returns the lowest free number, so each lands where it belongs.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; descriptor++) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        int opened = open("/dev/null", O_RDWR);
        if (opened != descriptor) {
            if (opened >= 0)
                close(opened);
            return false;
        }
    }
    return true;
}
