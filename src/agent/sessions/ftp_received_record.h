#pragma once

// What a task's FTP downloads took from its server, while the file is still there: the listed
// name, size and date of each file received whose after-download action did not remove it from
// the listing (refused, or none configured). A listed file found here unchanged is not fetched
// again; only its action is tried again. Without it, a server that refuses the action would
// have the file fetched and numbered anew at every activation.
//
// One file per task in the data folder, Qorvex_FTPRecebidos/<task>.lst: a first line naming the
// server and folder it is about, then one line per file, "size<TAB>date<TAB>name" (the date as
// the listing's day number, exact; names hold no control character). A record of another server
// or folder, or one that cannot be read, counts as empty. An addition is a line appended and
// flushed to the disk before the after-download action runs (a later line of a name wins);
// removals are written with the rest, the record whole again, at the end of the run.

#include <string>
#include <unordered_map>

#include "transports/ftp/ftp_types.h"

namespace qorvex::agent {

class TRegistroRecebidosFtp {
public:
    // v_Arquivo: the record's path; v_Servidor: what names the server and folder.
    TRegistroRecebidosFtp(std::string v_Arquivo, std::string v_Servidor);

    void p_Carrega();
    // Received already and unchanged on the server since (same name, size and date).
    bool f_Contem(const transports::TFtpListItem& v_Item) const;
    // Adds the file and writes the record to the disk; false when it could not be written.
    bool f_Adiciona(const transports::TFtpListItem& v_Item);
    // Forgets the file (its action was done); written by f_Grava.
    void p_Remove(const std::string& v_Nome);
    // Keeps only the files still in v_Lista and writes the record when it changed; false when
    // it could not be written.
    bool f_Grava(const transports::TIdFTPListItems& v_Lista);

private:
    struct Entrada {
        std::int64_t v_Tamanho = 0;
        double v_Data = 0;
    };
    bool f_Escreve();
    static std::string f_Linha(const std::string& v_Nome, const Entrada& e);

    std::string v_Arquivo;
    std::string v_Servidor;
    // By name: a folder may list many thousands of files left on the server.
    std::unordered_map<std::string, Entrada> v_Entradas;
    bool v_Alterado = false;
    // The file on the disk is this server's record and ends with a whole line.
    bool v_Acrescentavel = false;
};

} // namespace qorvex::agent
