/*
 * Runs each INI change as one locked cycle: update_file locks, reads, parses, applies the caller's
 * change, serializes and replaces the file, and ini_update turns its errno and the count of
 * refused sets into the two global error atomics. f_GravaIni and f_ApagaIni only supply the change
 * to make. Reads go through ini_snapshot, without the lock and without touching the error
 * counters.
 */
#include "shared/ini.h"

#include <cerrno>
#include <new>

#include "platform/atomic_write.h"
#include "platform/file_lock.h"
#include "platform/file_read.h"

namespace qorvex {

std::atomic<int> v_QtdErrosIni{0};
std::atomic<int> v_UltimoErroIni{0};

namespace {

bool count_failure(int error, int times = 1) {
    v_UltimoErroIni = error;
    v_QtdErrosIni += times;
    return false;
}

int update_file(const std::string& arquivo, const std::function<void(IniDocument&)>& change,
                IniAccess acesso, IniFlush flush, int& refused) {
    const auto mode = static_cast<unsigned>(acesso);
    platform::FileLock lock;
    // Taken before the read: if it came later, a change another writer made after our read would
    // be lost in the replacement.
    if (const int error = lock.lock(arquivo, mode)) {
        return error;
    }
    std::string old_text;
    const int read_error = platform::read_whole_file(arquivo, old_text);
    if (read_error != 0 && read_error != ENOENT) {
        return read_error;
    }
    IniDocument document = IniDocument::parse(old_text);
    change(document);
    // Passed out before the file is written, so refusals are still counted when the replacement
    // fails.
    refused = document.refused_writes();
    const std::string new_text = document.serialize();
    // This also keeps a missing file missing when the change adds nothing, such as deleting a key.
    if (new_text == old_text) {
        return 0;
    }
    return platform::replace_file_contents(
        arquivo, new_text, mode,
        flush == IniFlush::to_disk ? platform::Flush::to_disk : platform::Flush::rename_only);
}

} // namespace

bool ini_update(const std::string& arquivo, const std::function<void(IniDocument&)>& change,
                IniAccess acesso, IniFlush flush) {
    int refused = 0;
    int error = 0;
    try {
        error = update_file(arquivo, change, acesso, flush, refused);
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    } catch (...) {
        error = EIO;
    }
    // One call can count both kinds of failure; the file error comes second and is the one left in
    // v_UltimoErroIni. If one of three sets is refused, the other two are still written, the count
    // rises by 1 and the result is false.
    if (refused > 0) {
        count_failure(EINVAL, refused);
    }
    if (error != 0) {
        return count_failure(error);
    }
    return refused == 0;
}

IniDocument ini_snapshot(const std::string& arquivo) {
    try {
        std::string text;
        if (platform::read_whole_file(arquivo, text) == 0) {
            return IniDocument::parse(text);
        }
    } catch (...) {
        // An unreadable file reads as empty, and so does one too large to hold.
    }
    return IniDocument();
}

std::string f_LerIni(const std::string& arquivo, std::string_view secao, std::string_view chave,
                     std::string_view padrao) {
    try {
        return ini_snapshot(arquivo).read(secao, chave, padrao);
    } catch (...) {
        return std::string(padrao);
    }
}

bool f_GravaIni(const std::string& arquivo, std::string_view secao, std::string_view chave,
                std::string_view valor, IniAccess acesso, IniFlush flush) {
    return ini_update(
        arquivo, [&](IniDocument& document) { document.set(secao, chave, valor); }, acesso, flush);
}

bool f_ApagaIni(const std::string& arquivo, std::string_view secao,
                std::optional<std::string_view> chave, std::optional<std::string_view> valor,
                IniAccess acesso) {
    return ini_update(
        arquivo,
        [&](IniDocument& document) {
            // The results of the erase calls are dropped: erasing a missing key leaves the text
            // unchanged, which update_file reports as success.
            if (!chave) {
                document.erase_section(secao);
            } else if (!valor) {
                document.erase_key(secao, *chave);
            } else {
                document.set(secao, *chave, *valor);
            }
        },
        acesso);
}

void p_ZeraErrosIni() {
    v_QtdErrosIni = 0;
    v_UltimoErroIni = 0;
}

} // namespace qorvex
