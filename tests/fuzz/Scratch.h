// A folder for a fuzz target's files, one for the whole run, on a memory file system where there is one.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

inline const std::string& scratchFolder()
{
    static const std::string folder = [] {
        std::string made = access("/dev/shm", W_OK) == 0 ? "/dev/shm/vivarido-fuzz.XXXXXX" : "/tmp/vivarido-fuzz.XXXXXX";
        if (!mkdtemp(made.data())) {
            std::perror("no scratch folder");
            std::abort();
        }
        return made;
    }();
    return folder;
}

}  // namespace fuzzing
