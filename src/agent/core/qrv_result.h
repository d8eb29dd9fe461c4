#pragma once

// Result slots of per-file transfers. A session claims a free slot before it starts a file; the
// session thread and the slot's per-file thread share the record, and loose transfers hand it to
// other processes as a small INI file (section "QrvResult").

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/datetime.h"

namespace qorvex::agent {

// Slot states held in Result; outcome codes of the transfers are 0 or more.
inline constexpr int kSlotLivre = -2;
inline constexpr int kSlotReservado = -1;

class TQrvResult {
public:
    TQrvResult() = default;
    TQrvResult(const TQrvResult&) = delete;
    TQrvResult& operator=(const TQrvResult&) = delete;

    // Result and MsgAdicional are shared between the two threads and go through the record's lock.
    int Result() const;
    void SetResult(int value);
    std::string MsgAdicional() const;
    void SetMsgAdicional(std::string value);

    bool ThreadArquivoTerminou() const { return v_ThreadArquivoTerminou.load(); }
    void SetThreadArquivoTerminou(bool value) { v_ThreadArquivoTerminou.store(value); }

    // A name without a folder is placed in the data folder (by default the process's). On
    // failure MsgAdicional holds the reason.
    bool f_SalvaParaArquivo(const std::string& v_ArqQrvResult);
    bool f_SalvaParaArquivo(const std::string& v_ArqQrvResult, const std::string& data_folder);
    bool f_CarregaDeArquivo(const std::string& v_ArqQrvResult);
    bool f_CarregaDeArquivo(const std::string& v_ArqQrvResult, const std::string& data_folder);

    // Copy the result-file fields (Result, TamanhoArquivo, IsnArquivo, NomeArquivo,
    // CaminhoSaida, MsgAdicional, TipoExclusao, TipoCript, TimeStamp) between records.
    bool f_CopiaDeOutro(const TQrvResult& v_QrvResultFonte);
    bool f_CopiaParaOutro(TQrvResult& v_QrvResultDestino) const;

    // Written by the thread that owns the slot at the moment: the session before it starts the
    // file thread, the file thread while it runs.
    std::int64_t v_TamanhoArquivo = 0;
    int v_IsnArquivo = 0;
    std::string v_NomeArquivo;
    std::string v_Origem;
    std::string v_Destino;
    std::string v_CaminhoSaida;
    std::string v_Assunto;
    std::string v_Contexto;
    std::string v_Usuario;
    std::string v_Senha;
    bool v_Expurgo = false;
    int v_TipoExclusao = 0;
    int v_TipoCript = 0;
    TDateTime v_TimeStamp = 0;
    std::string v_ArqCmdAvulso;

private:
    std::atomic<bool> v_ThreadArquivoTerminou{true};
    mutable std::mutex v_CSQrvREsult;
    int v_Result = kSlotLivre;
    std::string v_MsgAdicional;
};

// The slots of one session for one task. Owns its records: clearing or destroying the list frees
// them, which the session does only after every file thread has ended.
class TQuorvanelResultList {
public:
    TQuorvanelResultList() = default;
    TQuorvanelResultList(const TQuorvanelResultList&) = delete;
    TQuorvanelResultList& operator=(const TQuorvanelResultList&) = delete;

    // Adds a record and returns its index.
    int Add(std::unique_ptr<TQrvResult> record);
    TQrvResult* f_GetItems(int index) const;
    // Replaces the record at index, freeing the one it held.
    void p_SetItems(int index, std::unique_ptr<TQrvResult> record);
    int Count() const;
    void Clear();

    // Claims the free slot (Result -2) with the lowest index by setting its Result to -1, and
    // returns its index; -1 when every slot is taken.
    int f_IndQrvResultLiberado();

private:
    mutable std::mutex v_CSAlocaQrvResult;
    std::vector<std::unique_ptr<TQrvResult>> items_;
};

} // namespace qorvex::agent
