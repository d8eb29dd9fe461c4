#pragma once

// General text routines of the programs: blanks, positions, replacing, yes-words and names.
// Texts are UTF-8. Positions handed in and out (f_PosDesde) are 1-based byte positions, the same
// indexes std::string uses plus one; counts of characters (f_Direita, f_AlinhaDireita) count
// UTF-8 characters so a text is never cut inside a letter.

#include <string>
#include <string_view>

namespace qorvex {

// Occurrences of one byte in the text.
int f_ContaCaracter(char character, std::string_view text);

// The character repeated count times (empty for count <= 0).
std::string f_Repete(char character, int count);

// 1-based position of needle at or after start (a start below 1 counts as 1), 0 when absent or
// when the needle is empty.
int f_PosDesde(std::string_view needle, std::string_view text, int start);

// Remove leading, trailing, or both kinds of blanks (the space character only).
std::string f_TiraBrancosEsq(std::string_view text);
std::string f_TiraBrancosDir(std::string_view text);
std::string f_TiraBrancos(std::string_view text);

// The last n characters, or the whole text when it is shorter.
std::string f_Direita(std::string_view text, int n);

// The last n characters when longer than n, otherwise the text preceded by blanks up to n
// characters.
std::string f_AlinhaDireita(std::string_view text, int n);

// Replaces every occurrence of old_text, found without regard to letter case. The search goes on
// after the inserted text, so a replacement is never replaced again. An empty old_text changes
// nothing.
std::string f_SubstituiTudo(std::string_view text, std::string_view old_text,
                            std::string_view new_text);

// Keeps only the plain-name characters ! # $ % ( ) 0-9 @ A-Z _ a-z.
std::string f_SoCaracteresValidos(std::string_view text);

// An identifier-like name for files and folders: ASCII letters and "_" kept, digits kept except
// in the first place, accented Latin letters replaced by their plain letter ("ç" -> "c"), every
// other character (a whole UTF-8 character, or a stray byte) becomes one "_".
std::string f_NomeValido(std::string_view text);

// "Sim" for true, "Não" for false.
std::string f_SimNao(bool value);

// True when the text, in upper case, occurs anywhere inside the yes words "SIM YES TRUE SI SÌ JA
// CORRECTO VERDADEIRO VERDADE OK JA CERTO CORRETO VERDADERO OUI S Y J 1". So "sim", "ok" and "1"
// are yes, and so is any fragment of the list ("ER"). The empty text, and a text that is not valid
// UTF-8, are no.
bool f_EhSim(std::string_view text);

} // namespace qorvex
