/*
 * Turns file events in watched folders into wakes of session kinds on the main loop. The main loop
 * hands p_Vigia the wanted folders, and p_Vigia adjusts the watches. Meanwhile the thread in
 * corpo() waits for events, matches their names against the masks of the folder and passes each
 * kind that matched to p_Posta. The table from watch to folder and masks is the state both threads
 * use, so it is read and changed under mutex_.
 */
#include "agent/core/folder_wake.h"

#include <cerrno>
#include <utility>

#include "agent/core/completed_files.h"
#include "platform/file_identity.h"
#include "platform/sysinfo.h"
#include "shared/file_mask.h"

namespace qorvex::agent {

TDespertadorPastas::TDespertadorPastas(EventLoop& main_loop, Despertar despertar, Erro erro)
    : main_loop_(main_loop), despertar_(std::move(despertar)), erro_(std::move(erro)) {
    // Without a usable watcher no thread is started, which is why the destructor asks joinable()
    // first.
    if (watcher_.error() == 0) {
        thread_ = std::thread([this] { corpo(); });
    }
}

TDespertadorPastas::~TDespertadorPastas() {
    // Cleared first, so that a wake already queued on the main loop finds it false and does
    // nothing; interrupt() then ends the wait in corpo() so that join() can return.
    compartilhado_->ativo.store(false);
    watcher_.interrupt();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void TDespertadorPastas::p_Falhou(const std::string& pasta, int erro) {
    // insert() reports true just for a folder not yet in the set, so repeated reloads give one
    // line. p_Vigia takes the folder out once a watch succeeds, and a later failure is then told
    // again.
    if (falhas_.insert(pasta).second) {
        erro_("Pasta sem vigilância de arquivos (verificada pelo intervalo da sessão): " + pasta +
              ": " + platform::error_text(erro));
    }
}

void TDespertadorPastas::p_Vigia(const std::vector<PastaDespertar>& pastas) {
    if (watcher_.error() != 0) {
        if (!falha_geral_dita_) {
            falha_geral_dita_ = true;
            erro_("Vigilância de arquivos indisponível (as sessões seguem seus intervalos): " +
                  platform::error_text(watcher_.error()));
        }
        return;
    }
    std::map<std::string, Mascaras> desejadas;
    std::set<std::string> podem_faltar;
    for (const PastaDespertar& p : pastas) {
        // Kinds that share a folder share one watch: kind 0 with "*.txt" and kind 2 with "*.xml"
        // on the same folder become one entry with two pairs.
        desejadas[p.pasta].emplace_back(p.v_IndTh, p.mascara);
        if (p.v_PodeFaltar) {
            podem_faltar.insert(p.pasta);
        }
    }
    // Held until the tables are complete: an event of a watch just added could otherwise be looked
    // up by corpo() before its entry exists, and be dropped.
    std::lock_guard lock(mutex_);
    for (auto it = por_pasta_.begin(); it != por_pasta_.end();) {
        if (desejadas.contains(it->first)) {
            ++it;
            continue;
        }
        watcher_.remove(it->second);
        por_watch_.erase(it->second);
        it = por_pasta_.erase(it);
    }
    for (auto& [pasta, mascaras] : desejadas) {
        auto existente = por_pasta_.find(pasta);
        // Both tables must know the folder. If corpo() has erased an ended watch, the test fails
        // and the folder is added anew below.
        if (existente != por_pasta_.end() && por_watch_.contains(existente->second)) {
            por_watch_[existente->second].second = std::move(mascaras);
            continue;
        }
        const int watch = watcher_.add(pasta);
        if (watch == -ENOENT && podem_faltar.contains(pasta)) {
            continue; // taken up at a later reload, once it exists
        }
        if (watch < 0) {
            p_Falhou(pasta, -watch);
            continue;
        }
        falhas_.erase(pasta);
        por_pasta_[pasta] = watch;
        por_watch_[watch] = {pasta, std::move(mascaras)};
    }
    // A folder gone meanwhile ended its watch; it is noted here so that it is added again.
    for (auto it = por_pasta_.begin(); it != por_pasta_.end();) {
        it = por_watch_.contains(it->second) ? std::next(it) : por_pasta_.erase(it);
    }
}

void TDespertadorPastas::p_Posta(int v_IndTh) {
    const auto k = static_cast<std::size_t>(v_IndTh);
    // One wake of a kind waits on the main loop at most: a burst of files is one wake.
    if (compartilhado_->postado[k].exchange(true)) {
        return;
    }
    // The task holds its own copies and never touches this object, so it may run after the
    // destructor. It clears the flag before calling despertar, so a file that arrives during the
    // handler queues another wake.
    main_loop_.post([compartilhado = compartilhado_, despertar = despertar_, v_IndTh, k] {
        compartilhado->postado[k].store(false);
        if (compartilhado->ativo.load()) {
            despertar(v_IndTh);
        }
    });
}

void TDespertadorPastas::corpo() {
    while (watcher_.wait()) {
        bool transbordou = false;
        const std::vector<platform::FolderEvent> eventos = watcher_.read(transbordou);
        std::array<bool, kSessionKinds> acordar{};
        {
            std::lock_guard lock(mutex_);
            for (const platform::FolderEvent& evento : eventos) {
                const auto it = por_watch_.find(evento.watch);
                // Events read before p_Vigia removed their watch can still turn up here.
                if (it == por_watch_.end()) {
                    continue;
                }
                // An event without a name marks the end of the watch. Just por_watch_ is changed,
                // because por_pasta_ belongs to the main loop.
                if (evento.name.empty()) {
                    por_watch_.erase(it);
                    continue;
                }
                const auto& [pasta, mascaras] = it->second;
                bool interessa = false;
                for (const auto& [v_IndTh, mascara] : mascaras) {
                    if (matches_file_mask(evento.name, mascara)) {
                        acordar[static_cast<std::size_t>(v_IndTh)] = true;
                        interessa = true;
                    }
                }
                platform::FileIdentity id;
                // Noted before the wake is posted below, so the woken kind finds the file already
                // recorded as complete. A file whose identity cannot be read is not recorded, but
                // its kind is still woken.
                if (interessa && platform::entry_file_identity(pasta + evento.name, id) == 0) {
                    p_RegistraArquivoCompleto(pasta + evento.name, id);
                }
            }
            // After an overflow the events read may be incomplete, so every kind with a mask on a
            // watched folder is woken.
            if (transbordou) {
                for (const auto& [watch, vigiada] : por_watch_) {
                    for (const auto& mascara : vigiada.second) {
                        acordar[static_cast<std::size_t>(mascara.first)] = true;
                    }
                }
            }
        }
        for (int k = 0; k < kSessionKinds; ++k) {
            if (acordar[static_cast<std::size_t>(k)]) {
                p_Posta(k);
            }
        }
    }
}

} // namespace qorvex::agent
