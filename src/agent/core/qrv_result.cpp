/*
 * Saves, loads and copies transfer records as one INI section, and keeps the list from which slots
 * are claimed. The record's lock covers only the result code and the message, so the file and copy
 * methods reach those two through the accessors and touch the other fields without a lock, relying
 * on one thread owning them at a time. The list has a lock of its own for its vector. Claiming a
 * slot takes the list's lock first and the record's second, an order that new code has to keep.
 */
#include "agent/core/qrv_result.h"

#include <stdexcept>

#include "shared/activity.h"
#include "shared/files.h"
#include "shared/ini.h"
#include "shared/packed_date_time.h"
#include "shared/paths.h"
#include "shared/system_info.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {

namespace {

constexpr const char* kSecao = "QrvResult";

// A slash anywhere in the name makes it a path used as given. Otherwise the two strings are simply
// joined, so data_folder must end with its separator: "/dados/" and "r.ini" give "/dados/r.ini".
std::string resolve(const std::string& name, const std::string& data_folder) {
    return name.find('/') == std::string::npos ? data_folder + name : name;
}

// A missing key and text that does not parse both come out as 0, so a bad number does not by
// itself end a load.
std::int64_t read_number(const IniDocument& doc, const char* key) {
    return parse_int64(doc.read(kSecao, key, "0")).value_or(0);
}

} // namespace

int TQrvResult::Result() const {
    std::lock_guard lock(v_CSQrvREsult);
    return v_Result;
}

void TQrvResult::SetResult(int value) {
    std::lock_guard lock(v_CSQrvREsult);
    v_Result = value;
}

std::string TQrvResult::MsgAdicional() const {
    std::lock_guard lock(v_CSQrvREsult);
    return v_MsgAdicional;
}

void TQrvResult::SetMsgAdicional(std::string value) {
    std::lock_guard lock(v_CSQrvREsult);
    v_MsgAdicional = std::move(value);
}

bool TQrvResult::f_SalvaParaArquivo(const std::string& v_ArqQrvResult) {
    return f_SalvaParaArquivo(v_ArqQrvResult, activity_settings().data_folder);
}

bool TQrvResult::f_SalvaParaArquivo(const std::string& v_ArqQrvResult,
                                    const std::string& data_folder) {
    const std::string file = resolve(v_ArqQrvResult, data_folder);
    // A time stamp outside the packed range is stored as 0, which reads back as invalid.
    const auto packed = packed_from_date_time(v_TimeStamp).value_or(0);
    // The two shared values are copied out first, so the record's lock is not held while the file
    // is being updated.
    const std::string msg = MsgAdicional();
    const int result = Result();
    const bool ok = ini_update(file, [&](IniDocument& doc) {
        doc.set(kSecao, "Result", std::to_string(result));
        doc.set(kSecao, "TamanhoArquivo", std::to_string(v_TamanhoArquivo));
        doc.set(kSecao, "IsnArquivo", std::to_string(v_IsnArquivo));
        doc.set(kSecao, "NomeArquivo", v_NomeArquivo);
        doc.set(kSecao, "CaminhoSaida", v_CaminhoSaida);
        doc.set(kSecao, "MsgAdicional", msg);
        doc.set(kSecao, "TipoExclusao", std::to_string(v_TipoExclusao));
        doc.set(kSecao, "TipoCript", std::to_string(v_TipoCript));
        doc.set(kSecao, "TimeStamp", std::to_string(packed));
    });
    if (!ok) {
        // The reason replaces the record's message in memory, while msg still has the text that
        // was to be saved.
        SetMsgAdicional("Erro ao gravar " + file + ": " + f_MensagemErroSistema(v_UltimoErroIni));
    }
    return ok;
}

bool TQrvResult::f_CarregaDeArquivo(const std::string& v_ArqQrvResult) {
    return f_CarregaDeArquivo(v_ArqQrvResult, activity_settings().data_folder);
}

bool TQrvResult::f_CarregaDeArquivo(const std::string& v_ArqQrvResult,
                                    const std::string& data_folder) {
    const std::string file = resolve(v_ArqQrvResult, data_folder);
    // On this path only the message changes; the other fields keep what they held before the call.
    if (!f_ArquivoExiste(file)) {
        SetMsgAdicional("Arquivo não existe: " + file);
        return false;
    }
    const IniDocument doc = ini_snapshot(file);
    // Fields are assigned as they are read and the time stamp is checked last. When that check
    // fails, the record already has the new values except v_TimeStamp, and the loaded message
    // gives way to the error text, so callers must go by the return value.
    SetResult(static_cast<int>(read_number(doc, "Result")));
    v_TamanhoArquivo = read_number(doc, "TamanhoArquivo");
    v_IsnArquivo = static_cast<int>(read_number(doc, "IsnArquivo"));
    v_NomeArquivo = doc.read(kSecao, "NomeArquivo", "");
    v_CaminhoSaida = doc.read(kSecao, "CaminhoSaida", "");
    SetMsgAdicional(doc.read(kSecao, "MsgAdicional", ""));
    v_TipoExclusao = static_cast<int>(read_number(doc, "TipoExclusao"));
    v_TipoCript = static_cast<int>(read_number(doc, "TipoCript"));
    const auto packed = read_number(doc, "TimeStamp");
    // The range is tested before the cast because the cast would wrap: 4294967296 would turn into
    // 0 and -1 into 4294967295, and a bad value could pass for a date.
    const auto stamp = packed >= 0 && packed <= UINT32_MAX
                           ? date_time_from_packed(static_cast<std::uint32_t>(packed))
                           : std::nullopt;
    if (!stamp) {
        SetMsgAdicional("Data e hora inválida em " + file +
                        ": TimeStamp=" + std::to_string(packed));
        return false;
    }
    v_TimeStamp = *stamp;
    return true;
}

bool TQrvResult::f_CopiaDeOutro(const TQrvResult& v_QrvResultFonte) {
    if (&v_QrvResultFonte == this) {
        return true;
    }
    // Each getter releases the source's lock before the setter takes the destination's, so two
    // records copied into each other at once cannot deadlock. Result and MsgAdicional are copied
    // in separate steps, not as one atomic pair.
    SetResult(v_QrvResultFonte.Result());
    v_TamanhoArquivo = v_QrvResultFonte.v_TamanhoArquivo;
    v_IsnArquivo = v_QrvResultFonte.v_IsnArquivo;
    v_NomeArquivo = v_QrvResultFonte.v_NomeArquivo;
    v_CaminhoSaida = v_QrvResultFonte.v_CaminhoSaida;
    SetMsgAdicional(v_QrvResultFonte.MsgAdicional());
    v_TipoExclusao = v_QrvResultFonte.v_TipoExclusao;
    v_TipoCript = v_QrvResultFonte.v_TipoCript;
    v_TimeStamp = v_QrvResultFonte.v_TimeStamp;
    return true;
}

// Delegates so that the list of copied fields is kept in one place.
bool TQrvResult::f_CopiaParaOutro(TQrvResult& v_QrvResultDestino) const {
    return v_QrvResultDestino.f_CopiaDeOutro(*this);
}

int TQuorvanelResultList::Add(std::unique_ptr<TQrvResult> record) {
    std::lock_guard lock(v_CSAlocaQrvResult);
    items_.push_back(std::move(record));
    // Computed under the same lock as the insertion, so a concurrent Add cannot make it point at
    // another record.
    return static_cast<int>(items_.size()) - 1;
}

// The pointer stays owned by the list and is used after the lock is released. It is valid until
// p_SetItems replaces that record or Clear runs, and it is null if a null record was stored.
TQrvResult* TQuorvanelResultList::f_GetItems(int index) const {
    std::lock_guard lock(v_CSAlocaQrvResult);
    // The negative test must come first, since -1 cast to size_t would be a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
        throw std::out_of_range("TQuorvanelResultList: índice " + std::to_string(index));
    }
    return items_[static_cast<std::size_t>(index)].get();
}

void TQuorvanelResultList::p_SetItems(int index, std::unique_ptr<TQrvResult> record) {
    std::lock_guard lock(v_CSAlocaQrvResult);
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
        throw std::out_of_range("TQuorvanelResultList: índice " + std::to_string(index));
    }
    items_[static_cast<std::size_t>(index)] = std::move(record);
}

int TQuorvanelResultList::Count() const {
    std::lock_guard lock(v_CSAlocaQrvResult);
    return static_cast<int>(items_.size());
}

void TQuorvanelResultList::Clear() {
    std::lock_guard lock(v_CSAlocaQrvResult);
    items_.clear();
}

// Search and reservation happen under one hold of the list's lock, so two callers cannot get the
// same slot. With results 0, -2, -2 the call sets slot 1 to -1 and returns 1. Empty entries are
// skipped, and a slot becomes claimable again once its Result is set back to -2.
int TQuorvanelResultList::f_IndQrvResultLiberado() {
    std::lock_guard lock(v_CSAlocaQrvResult);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i] && items_[i]->Result() == kSlotLivre) {
            items_[i]->SetResult(kSlotReservado);
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace qorvex::agent
