#pragma once

// What the program knows about itself and the machine: the "System information" routines and the
// program-file names of the "Files and folders" family.

#include <string>

namespace qorvex {

// Every argument of this process (as recorded at start-up), each in double quotes and preceded by
// a blank, the whole trimmed: "/A2" "/Rx y.ini" gives `"/A2" "/Rx y.ini"`.
std::string f_ParametrosLinhaComando();

// Linux has no short path names: the path unchanged.
std::string f_CaminhoCurto(const std::string& path);

// The user the process runs as; empty when the system does not know it.
std::string f_UsuarioLogado();

// Linux program files have no version resource. The programs of this suite carry a version stamp
// compiled in from the project version, so for any of them (the running one or another, say
// Lumic asking for Orbel's) this is that version; for every other file, and a missing one,
// "0.0.0.0".
std::string f_VersaoArquivo(const std::string& file);

// The running program's version, computed once and kept in v_VersaoPrograma (private to this
// routine, so the first calls from several threads cannot race on it).
std::string f_VersaoPrograma();

// The system's text for an errno value.
std::string f_MensagemErroSistema(int code);

// Pixels to points at 96 pixels per inch: the value divided by 1.33333, rounded half to even.
int f_PixelsParaPontos(double pixels);

// Full path of the running program, and its folder with a trailing "/".
std::string f_NomeExe();
std::string f_PastaExe();

// The temporary folder ($TMPDIR when it is an existing folder, else /tmp), with a trailing "/".
std::string f_PastaTemp();

} // namespace qorvex
