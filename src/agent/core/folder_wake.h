#pragma once

// TDespertadorPastas: wakes a sending kind as soon as one of its folders gets a complete file (a
// file closed after writing, or moved in whole) whose name the kind takes. A thread of its own
// waits on the file system and tells the main loop; the file is noted as complete with its
// identity then, so that it does not wait for the settle time. A folder that cannot be watched is
// left to the kind's timer, with one line in the error log until it can be watched again.

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/config/general_types.h"
#include "agent/core/event_loop.h"
#include "agent/sessions/wake_folders.h"
#include "platform/folder_watch.h"

namespace qorvex::agent {

class TDespertadorPastas {
public:
    // Both run on main_loop.
    using Despertar = std::function<void(int v_IndTh)>;
    using Erro = std::function<void(const std::string& linha)>;

    TDespertadorPastas(EventLoop& main_loop, Despertar despertar, Erro erro);
    // Stops the thread at once; wakes already posted are dropped.
    ~TDespertadorPastas();
    TDespertadorPastas(const TDespertadorPastas&) = delete;
    TDespertadorPastas& operator=(const TDespertadorPastas&) = delete;

    // Watches exactly these folders from now on (main loop only): new ones are added, gone ones
    // dropped, and folders that failed before are tried again.
    void p_Vigia(const std::vector<PastaDespertar>& pastas);

private:
    using Mascaras = std::vector<std::pair<int, std::string>>; // kind, mask
    struct Compartilhado {
        std::atomic<bool> ativo{true};
        std::array<std::atomic<bool>, kSessionKinds> postado{};
    };

    void corpo();
    void p_Posta(int v_IndTh);
    void p_Falhou(const std::string& pasta, int erro);

    EventLoop& main_loop_;
    Despertar despertar_;
    Erro erro_;
    std::shared_ptr<Compartilhado> compartilhado_ = std::make_shared<Compartilhado>();
    platform::FolderWatcher watcher_;
    std::mutex mutex_;
    std::map<int, std::pair<std::string, Mascaras>> por_watch_; // under mutex_
    std::map<std::string, int> por_pasta_;                      // main loop only
    std::set<std::string> falhas_;                              // main loop only
    bool falha_geral_dita_ = false;
    std::thread thread_;
};

} // namespace qorvex::agent
