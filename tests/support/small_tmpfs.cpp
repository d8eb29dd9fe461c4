#include "support/small_tmpfs.h"

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

#include "shared/files.h"

namespace qorvex::test {

SmallTmpfs::SmallTmpfs(std::string folder, std::size_t bytes) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
    if (mounted_) {
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
}

void SmallTmpfs::fill() {
    const int fd = ::open((folder_ + "/.filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) {
        return;
    }
    const std::vector<char> block(512, 'x');
    // Down to single bytes, so not even the tail of a page is left.
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
}

void SmallTmpfs::fill_behind(const std::string& log) {
    constexpr const char* kLinha = "05/01/2027 00:00:00 : [T1] outra linha";
    // A line first, so the log ends inside a page of its own that fill() cannot take.
    f_GravaLinha(log, kLinha);
    fill();
    // Whole lines while they fit in what is left of that page: the next longer line is cut
    // short by the disk, and these are not.
    const auto pagina = static_cast<std::int64_t>(::sysconf(_SC_PAGESIZE));
    const auto tamanho = static_cast<std::int64_t>(std::string(kLinha).size() + 2);
    for (;;) {
        const std::int64_t usado = f_TamanhoArquivo(log) % pagina;
        if (usado == 0 || pagina - usado < tamanho || f_GravaLinha(log, kLinha) != 0) {
            return;
        }
    }
}

void SmallTmpfs::release() {
    ::unlink((folder_ + "/.filler").c_str());
}

std::string torn_line(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            return text.substr(start);
        }
        const std::string line = text.substr(start, end - start);
        if (line.find(" : [") != 19 || line.find(" : [", 20) != std::string::npos) {
            return line;
        }
        start = end + 2;
    }
    return {};
}

} // namespace qorvex::test
