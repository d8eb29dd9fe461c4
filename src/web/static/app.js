// The console's entry: the logon, then one screen at a time chosen by the address's fragment, so
// the browser's back button and bookmarks work and a reload lands where the operator was.

import { forget, get, post, remember, session, whenLoggedOff } from "./api.js";
import { $ } from "./dom.js";
import { showHistory, setupHistory, forgetHistoryAgents } from "./history.js";
import { showKind, stopKind } from "./kind.js";
import { clearNotices, notify } from "./notices.js";
import { showOverview, stopOverview } from "./overview.js";
import { texts } from "./texts.js";

const screens = ["telaLogon", "telaVisao", "telaTipo", "telaHistorico"];

function screen(id) {
    for (const name of screens) {
        $(name).hidden = name !== id;
    }
    const logged = id !== "telaLogon";
    $("navegacao").hidden = !logged;
    $("conta").hidden = !logged;
    for (const link of $("navegacao").querySelectorAll("a")) {
        const here = (link.id === "lkVisao" && id === "telaVisao") ||
                     (link.id === "lkHistorico" && id === "telaHistorico");
        if (here) {
            link.setAttribute("aria-current", "page");
        } else {
            link.removeAttribute("aria-current");
        }
    }
}

function stopViews() {
    stopOverview();
    stopKind();
}

function showLogon(message) {
    stopViews();
    forget();
    document.title = texts.title;
    screen("telaLogon");
    $("lbErroLogon").textContent = message || "";
    $("edUsuario").focus();
}

async function route() {
    if (!session.csrf) {
        return;
    }
    stopViews();
    const path = location.hash.replace(/^#/, "") || "/";
    const parts = path.split("/").filter(Boolean);
    document.title = texts.title;
    try {
        if (parts[0] === "tipo" && parts.length === 3) {
            screen("telaTipo");
            await showKind(Number(parts[1]), decodeURIComponent(parts[2]));
        } else if (parts[0] === "historico") {
            screen("telaHistorico");
            document.title = `Histórico - ${texts.title}`;
            await showHistory();
        } else {
            screen("telaVisao");
            await showOverview();
        }
    } catch (error) {
        if (session.csrf) {
            notify("erro", "Não foi possível mostrar esta página", error.message);
        }
    }
}

function loggedOn(body) {
    remember(body);
    const role = body.role === "operator" ? "operador" : "somente leitura";
    $("lbConta").textContent = `${body.user} (${role})`;
    document.body.dataset.papel = body.role;
    forgetHistoryAgents();
}

async function logon(event) {
    event.preventDefault();
    const form = $("fmLogon");
    $("btEntrar").disabled = true;
    $("lbErroLogon").textContent = "";
    try {
        const body = await post("/api/logon", {
            user: form.user.value,
            password: form.password.value,
        });
        form.password.value = "";
        loggedOn(body);
        clearNotices();
        await route();
        $("conteudo").focus();
    } catch (error) {
        $("lbErroLogon").textContent = error.message;
        form.password.select();
    } finally {
        $("btEntrar").disabled = false;
    }
}

async function logoff() {
    try {
        await post("/api/logoff");
    } catch {
        // Gone already: the logon form is where the page goes either way.
    }
    clearNotices();
    showLogon("");
}

async function boot() {
    whenLoggedOff((message) => {
        if (session.csrf) {
            showLogon(texts.sessionEnded);
        } else if (!$("telaLogon").hidden) {
            $("lbErroLogon").textContent = message;
        }
    });
    $("fmLogon").addEventListener("submit", logon);
    $("btSair").addEventListener("click", logoff);
    window.addEventListener("hashchange", route);
    setupHistory();
    try {
        loggedOn(await get("/api/session"));
        await route();
    } catch {
        showLogon("");
    }
}

boot();
