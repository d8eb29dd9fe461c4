#pragma once

// The installation's scrambler settings: the fixed key triple of the configuration passwords and
// the pad byte of key derivation. Built-in defaults apply until load_scrambler_keys() replaces
// them, which an installation does at start-up from a key file only its owner can change; every
// program that reads or writes the same files must use the same values.
//
// Key file: UTF-8 text, one "Name=value" a line, values decimal; blank lines and lines starting
// with "#" or ";" are ignored, and a "[Embaralhador]" heading may stand before the values:
//
//     [Embaralhador]
//     Inicio=14973
//     Multiplicador=23595
//     Incremento=8083
//     Preenchimento=95
//
// All four values are required ("Preenchimento" 0 to 255, the others 0 to 65535). The file must
// be a regular file owned by the running user or root and not writable by group or others.

#include <cstdint>
#include <string>

#include "shared/scrambler.h"

namespace qorvex {

// Suggested name of the key file inside the data folder.
inline constexpr const char* kArqChavesEmbaralhador = "Embaralhador.key";

// Replaces the settings from the key file; "" on success, otherwise a text saying what is wrong,
// and the settings in force stay as they were.
std::string load_scrambler_keys(const std::string& path);

// Back to the built-in defaults.
void reset_scrambler_keys();

// The settings in force; safe to read from any thread.
ScramblerKey scrambler_fixed_key();
std::uint8_t scrambler_pad_byte();

} // namespace qorvex
