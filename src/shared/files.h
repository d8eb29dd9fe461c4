#pragma once

// Files and folders on the disk: existence, sizes and dates, copying, free names, removing whole
// trees, and appending lines to logs. Names are native "/" paths; name arithmetic is in
// shared/paths.h. Nothing here raises: failures come back as the documented value (false, -1, 0,
// or the errno of the failing step).

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/datetime.h"

namespace qorvex {

// Whether f_ApagaArvore also deletes files marked as system files. Linux has no such mark, so the
// value changes nothing; it is kept for the code that sets it.
extern std::atomic<bool> v_ApagaArqSistema;

// Files larger than this are set aside by f_GravaLinha before the next line is written.
inline constexpr std::int64_t kLimiteGravaLinha = 1073741824;

// True when the name has no "?" or "*" and names an existing entry of any kind (a folder, or a
// symbolic link leading nowhere, included).
bool f_ArquivoExiste(std::string_view nome);

// True when nothing in the mask's folder matches the mask (file-mask rules), or the folder is
// missing. "/data/in/*.*" asks whether the folder is empty.
bool f_PastaVazia(std::string_view mascara);

// Deletes the folder with everything in it. When the argument is not a folder it is taken as a
// mask ("/data/out/*.tmp"): the matching files and folders are deleted and the folder itself
// stays. Symbolic links are deleted, never followed, and a link given as the argument is a name
// like any other. The first failure stops the walk; 0, or its errno. The root folder "/" is never
// emptied (EPERM): an empty folder setting turned into "/" must not wipe the machine.
int f_ApagaArvore(std::string_view pasta);

// Creates the folder and every missing parent. True when the folder exists afterwards.
bool f_CriaPastas(std::string_view pasta);
// The same for a folder of the agent's own (temporary receptions, done requests): created for its
// owner alone, and narrowed to that when it was there already with wider access.
bool f_CriaPastaPrivada(std::string_view pasta);

// Copies origem over destino through a temporary file in destino's folder and a rename, so a
// reader never sees half a file; the copy keeps the source's modification time. 0, or the errno.
int f_CopiaArquivo(const std::string& origem, const std::string& destino);

// The name itself when nothing has it, else the first free one of folder + name without extension
// + "(" + n + ")." + extension for n = 1, 2, ... ("/x/a" -> "/x/a(1).").
std::string f_NomeLivre(const std::string& arquivo);

// Renames an existing file to f_NomeLivre of itself, out of the way of a new one. True when there
// was no such file or the rename succeeded. The rename never replaces a file that appeared in the
// meantime.
bool f_AfastaArquivo(const std::string& arquivo);

// Mode of a text file created by f_GravaLinha, less the umask.
inline constexpr unsigned kModoArquivoTexto = 0644;
// For logs whose lines must stay the owner's (the configuration history).
inline constexpr unsigned kModoArquivoDono = 0600;

// Appends linha and CR LF to a text file, creating it when missing (modo less the umask). A file
// larger than kLimiteGravaLinha is first renamed to its name + ".#GB#" + "yyyymmdd_hhnnss" of
// now; if that fails, the line goes to the large file. Each line is one write() in append mode,
// so concurrent writers never mix their lines, and a line the disk has no room for is not left
// torn. v_Duravel: the line is on the disk when 0 is returned. 0, or the errno.
int f_GravaLinha(const std::string& arquivo, std::string_view linha,
                 unsigned modo = kModoArquivoTexto, bool v_Duravel = false);

// f_GravaLinha into a folder that almost always exists: the folder is made only when the append
// finds it missing, which spares every line the look-ups of its whole path. v_PastaFalhou tells
// that the folder could not be made (the append's errno is then returned).
int f_GravaLinhaCriandoPasta(const std::string& arquivo, std::string_view linha,
                             bool& v_PastaFalhou, bool v_Duravel = false);

// Size in bytes (of the file a symbolic link leads to), -1 when not found.
std::int64_t f_TamanhoArquivo(const std::string& nome);

// The modification time as a packed date-time stamp (shared/packed_date_time.h), as an unsigned
// 32-bit value; -1 when not found or outside 1980 to 2107.
std::int64_t f_DataArquivo(const std::string& nome);

// The creation time in local time where the file system records it; elsewhere (and on kernels
// without statx birth times) the modification time, the closest thing Linux keeps. 0 when not
// found.
TDateTime f_DataCriacaoArquivo(const std::string& nome);

} // namespace qorvex
