// The web console over a large data folder, in Chromium against the real orbel-web:
//   node bench/console_bench.mjs BIN_DIR DATA_FOLDER KIND ROUNDS
// DATA_FOLDER holds the status root with KIND's pieces and the history database (see
// compare_console.sh). Prints one JSON object: the first page of the kind's events and of the
// history, a name search, the delay of live lines behind their publication, orbel-web's memory.

import { execFileSync, spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launch, logon } from "../tests/browser/browser.mjs";

const [bin, data, kind, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText || 5);
const root = path.join(data, "Qorvex.fms");
const session = path.join(root, `${kind}.tty`);
const work = fs.mkdtempSync(path.join(path.dirname(data), "console-"));

// The agent's activity tick, kept fresh so the folder reads as a living agent's.
function tick() {
    const uptime = Number(fs.readFileSync("/proc/uptime", "utf8").split(" ")[0]);
    fs.writeFileSync(path.join(root, "Monitor.ini"),
                     `[Monitor]\r\nGetTickCount=${Math.floor(uptime * 1000)}\r\n`);
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.floor((sorted.length - 1) / 2)];
}

function memory(pid) {
    const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
    const kib = (key) => Number(new RegExp(`${key}:\\s+(\\d+)`).exec(status)[1]);
    return { rss_mib: kib("VmRSS") / 1024, peak_mib: kib("VmHWM") / 1024 };
}

function pieces() {
    return fs.readdirSync(session).filter((f) => /^\d+\.tty$/.test(f)).length;
}

tick();
const keeper = setInterval(tick, 3000);
const account = { user: "bench", password: randomBytes(12).toString("hex") };
const conf = path.join(work, "orbel-web.conf");
const portFile = path.join(work, "port");
fs.writeFileSync(conf, `listen = 127.0.0.1:0\nport-file = ${portFile}\nfolder = ${data}/\n` +
                       `accounts = ${path.join(work, "users")}\nmonitor-service =\n`);
execFileSync(path.join(bin, "orbel-web"), ["user", "add", account.user, "--role", "viewer",
                                           "--config", conf], { input: `${account.password}\n` });
const server = spawn(path.join(bin, "orbel-web"), ["--config", conf], { stdio: "ignore" });
while (!fs.existsSync(portFile) || !fs.readFileSync(portFile, "utf8").trim()) {
    await sleep(20);
}
const url = `http://127.0.0.1:${fs.readFileSync(portFile, "utf8").trim()}`;
const browser = await launch();
const { page } = browser;
const result = {};
try {
    await logon(page, url, account);

    // The kind's first page: from the address typed to its newest line on screen.
    const last = fs.readFileSync(path.join(session, `${pieces()}.tty`), "utf8").trim()
        .split(/\r?\n/).filter((line) => !line.includes("<<progresso>>")).pop();
    const lastText = last.slice(last.indexOf("]") + 1).trim();
    const kindTimes = [];
    for (let r = 0; r < rounds; ++r) {
        await page.goto(`${url}/#/`);
        await page.getByRole("heading", { name: "Visão geral" }).waitFor();
        const start = Date.now();
        await page.goto(`${url}/#/tipo/0/${kind}`);
        await page.locator("#lvTarefas tbody tr").filter({ hasText: lastText }).last()
            .waitFor({ timeout: 60000 });
        kindTimes.push(Date.now() - start);
    }
    result.kind_first_page_ms = median(kindTimes);
    result.kind_rows_on_page = await page.locator("#lvTarefas tbody tr").count();

    // Live lines: each a new piece published as the agent publishes (written aside, renamed in);
    // the page notes when its row appears.
    await page.evaluate(() => {
        window.seen = {};
        new MutationObserver(() => {
            for (const cell of document.querySelectorAll("#lvTarefas td.descricao")) {
                const match = / VIVO-(\d+)$/.exec(cell.textContent);
                if (match && !(match[1] in window.seen)) {
                    window.seen[match[1]] = Date.now();
                }
            }
        }).observe(document.getElementById("paginas"), { childList: true, subtree: true });
    });
    const written = {};
    for (let n = 1; n <= 20; ++n) {
        const piece = pieces() + 1;
        const now = new Date();
        const two = (v) => String(v).padStart(2, "0");
        const stamp = `${two(now.getDate())}/${two(now.getMonth() + 1)}/${now.getFullYear()} ` +
                      `${two(now.getHours())}:${two(now.getMinutes())}:${two(now.getSeconds())}`;
        const temporary = path.join(session, "TrBench.lst");
        fs.writeFileSync(temporary, `${stamp} : [TAREFA_01] VIVO-${n}\r\n`);
        written[n] = Date.now();
        fs.renameSync(temporary, path.join(session, `${piece}.tty`));
        await sleep(700 + Math.floor(Math.random() * 600));
    }
    await sleep(3000);
    const seen = await page.evaluate(() => window.seen);
    const delays = Object.entries(written).map(([n, at]) => (seen[n] ?? Infinity) - at);
    result.live_delay_median_ms = median(delays);
    result.live_delay_max_ms = Math.max(...delays);

    // The history's first page and a search by name.
    const historyTimes = [];
    const searchTimes = [];
    const answer = page.locator("#lbHistorico");
    for (let r = 0; r < rounds; ++r) {
        await page.goto(`${url}/#/`);
        await page.getByRole("heading", { name: "Visão geral" }).waitFor();
        let start = Date.now();
        await page.goto(`${url}/#/historico`);
        await answer.filter({ hasText: /mostrando 1 a 100/ }).waitFor({ timeout: 120000 })
            .catch(async (error) => {
                throw new Error(`${error.message}; the page said: ${await answer.textContent()}`);
            });
        historyTimes.push(Date.now() - start);
        result.history_total = (await answer.textContent()).split(" ")[0];
        await page.getByLabel("Nome do arquivo").fill(`BENCH${String(500000 + r).padStart(7, "0")}.TXT`);
        start = Date.now();
        await page.getByRole("button", { name: "Filtrar" }).click();
        await answer.filter({ hasText: /^1 arquivo/ }).waitFor({ timeout: 120000 });
        searchTimes.push(Date.now() - start);
        // The form keeps its filters across visits: the next round starts unfiltered.
        await page.getByLabel("Nome do arquivo").fill("");
    }
    result.history_first_page_ms = median(historyTimes);
    result.history_name_search_ms = median(searchTimes);
    Object.assign(result, memory(server.pid));
} finally {
    clearInterval(keeper);
    await browser.close();
    server.kill("SIGTERM");
    fs.rmSync(work, { recursive: true, force: true });
}
console.log(JSON.stringify(result));
