#pragma once

// The configuration files: reading and writing keys of INI files with the semantics of the
// Windows profile-string functions (see shared/ini_document.h for the rules of the text).
//
// Every write is one read-modify-write of the whole file under an exclusive lock (platform
// FileLock on "<file>.lock"), and the new text replaces the file by an atomic rename. Two programs
// writing different keys of one file at the same time both keep their keys, and a crash leaves the
// old file or the new one, never a torn one. Reads take no lock: they always see a whole file.
//
// Nothing here raises. A missing or unreadable file reads as empty. A failed write returns false,
// counts itself in v_QtdErrosIni and leaves its errno in v_UltimoErroIni; a missing folder is such
// a failure (folders are not created here). A file that exists but cannot be read is not written,
// so its keys are never replaced by an empty document.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "shared/ini_document.h"

namespace qorvex {

// Failed INI writes since the process started (or since p_ZeraErrosIni).
extern std::atomic<int> v_QtdErrosIni;
// The errno of the last failed INI write; EINVAL for a name or value refused by IniDocument::set.
extern std::atomic<int> v_UltimoErroIni;

// Permission bits of a file the INI routines create (less the umask); existing files keep theirs.
enum class IniAccess : unsigned {
    shared = 0644,
    owner_only = 0600, // files holding passwords, even scrambled ones
};

// Whether a write waits for the disk. Either way no reader ever sees half a file; rename_only
// gives up only the survival of the new text across a crash of the machine, for files whose
// values are all written again within seconds and that nothing needs after a restart.
enum class IniFlush { to_disk, rename_only };

// The value of the key, whole, or padrao when the file, the section or the key is missing.
std::string f_LerIni(const std::string& arquivo, std::string_view secao, std::string_view chave,
                     std::string_view padrao);

// Writes Key=Value. The file is on disk when this returns true (in place for readers only, with
// IniFlush::rename_only).
bool f_GravaIni(const std::string& arquivo, std::string_view secao, std::string_view chave,
                std::string_view valor, IniAccess acesso = IniAccess::shared,
                IniFlush flush = IniFlush::to_disk);

// As f_GravaIni, but without a key the whole section is deleted, and with a key but without a
// value the key is deleted. Deleting what is not there succeeds.
bool f_ApagaIni(const std::string& arquivo, std::string_view secao,
                std::optional<std::string_view> chave, std::optional<std::string_view> valor,
                IniAccess acesso = IniAccess::shared);

// Sets v_QtdErrosIni and v_UltimoErroIni to 0 before saving a configuration.
void p_ZeraErrosIni();

// The whole file once, for many lookups (a configuration load reads hundreds of keys).
IniDocument ini_snapshot(const std::string& arquivo);

// Many changes in one locked read-modify-write: change gets the current document and edits it.
// Every set() the document refuses counts as one failed write (EINVAL), and a failed file write
// counts once; true only when all was stored. The file is not rewritten when nothing changed.
bool ini_update(const std::string& arquivo, const std::function<void(IniDocument&)>& change,
                IniAccess acesso = IniAccess::shared, IniFlush flush = IniFlush::to_disk);

} // namespace qorvex
