#pragma once

// TDespertadorServico: wakes the network-download kind as soon as the service stores a file for
// one of the logons its tasks receive with. One thread per logon keeps a listing waiting at the
// service (where the service offers waiting) for a file newer than those it has seen, for as long
// as the kind may wait now (its switch, its window and its interval); an answer with such a file
// wakes the kind. It only says when to look: the activation lists, filters and receives as
// always, and the files waiting when it starts keep to the kind's interval.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/quorvanel_logon.h"
#include "quorvanel/quorvanel_api.h"

namespace qorvex::agent {

class TDespertadorServico {
public:
    // Runs on a watch thread: the wake is the caller's to post to its loop.
    using Despertar = std::function<void()>;
    // How long a listing may wait now (ms); 0 while the kind may not wait (switched off, outside
    // its window, the agent stopping). Asked about once a second while a listing waits.
    using Espera = std::function<std::int64_t()>;
    using Logon = std::function<int(quorvanel::TCustomQuorvanelApi&, const QuorvanelLogon&)>;

    TDespertadorServico(Despertar despertar, Espera espera, Logon logon);
    // Ends every wait at once and joins the threads.
    ~TDespertadorServico();
    TDespertadorServico(const TDespertadorServico&) = delete;
    TDespertadorServico& operator=(const TDespertadorServico&) = delete;

    // Watches exactly these logons from now on: new ones start, gone ones stop.
    void p_Vigia(const std::vector<QuorvanelLogon>& logons);

private:
    struct Vigia {
        QuorvanelLogon logon;
        std::atomic<bool> ativo{true};
        std::mutex mutex;
        std::condition_variable acorda;
        std::thread thread;
    };
    static std::string f_Chave(const QuorvanelLogon& logon);
    void corpo(Vigia& vigia);
    // False once the watch is to end.
    static bool pausa(Vigia& vigia, std::chrono::milliseconds tempo);
    static void p_Para(Vigia& vigia);

    Despertar despertar_;
    Espera espera_;
    Logon logon_;
    std::map<std::string, std::unique_ptr<Vigia>> vigias_;
};

} // namespace qorvex::agent
