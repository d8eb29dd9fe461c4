// What a console test runs against: the real orbel-web of the checked build on a port of its
// own, with its own configuration and accounts, watching the data folders of two real agents
// (one sends, one receives) that move files through a real quorvaneld. The sending agent runs as
// the "Qorvex_Srvc" unit of a service manager stand-in, so the console's start and stop really
// start and stop it. Everything lives in one temporary folder and ends with stop().

import { execFileSync, spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const sourceDir = process.env.QORVEX_SOURCE_DIR || path.resolve(here, "../..");
const binDir = process.env.QORVEX_BIN_DIR || path.join(sourceDir, "build/check/bin");

export const agentUnit = "Qorvex_Srvc";
export const monitorUnit = "Qorvex_Monitor";
const kStartLimitMs = 60000;

// Waits until check() gives something other than undefined/false, polling; throws with what
// was being waited for when the limit passes. A bound, not a measurement.
export async function eventually(what, check, limitMs = 30000, everyMs = 200) {
    const end = Date.now() + limitMs;
    let last;
    for (;;) {
        try {
            const value = await check();
            if (value !== undefined && value !== false && value !== null) {
                return value;
            }
        } catch (error) {
            last = error;
        }
        if (Date.now() > end) {
            throw new Error(`gave up waiting for ${what}${last ? `: ${last.message}` : ""}`);
        }
        await sleep(everyMs);
    }
}

function run(program, args, input = "", env = process.env) {
    return execFileSync(program, args, { input, env, stdio: ["pipe", "pipe", "pipe"] }).toString();
}

function password() {
    return randomBytes(12).toString("hex");
}

async function portFrom(file, child, log) {
    return Number(await eventually(`${path.basename(file)} (see ${log})`, () => {
        if (child.exitCode !== null) {
            throw new Error(`exited with ${child.exitCode}: ${readTail(log)}`);
        }
        const text = fs.existsSync(file) ? fs.readFileSync(file, "utf8").trim() : "";
        return /^\d+$/.test(text) ? text : undefined;
    }, kStartLimitMs, 50));
}

function readTail(file) {
    try {
        return fs.readFileSync(file, "utf8").slice(-2000);
    } catch {
        return "";
    }
}

function isAlive(pid) {
    try {
        const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
        return stat.slice(stat.lastIndexOf(") ") + 2, stat.lastIndexOf(") ") + 3) !== "Z";
    } catch {
        return false;
    }
}

export class Console {
    constructor() {
        this.dir = fs.mkdtempSync(path.join(os.tmpdir(), "orbel-web-test-"));
        this.children = [];
        this.units = path.join(this.dir, "units");
        fs.mkdirSync(this.units);
        this.env = { ...process.env, QORVEX_UNITS_DIR: this.units,
                     QORVEX_SYSTEMCTL: path.join(here, "systemctl-stand-in.sh") };
        this.operator = { user: "operador", password: password() };
        this.viewer = { user: "leitor", password: password() };
    }

    spawn(name, program, args, env = this.env) {
        const log = path.join(this.dir, `${name}.log`);
        const out = fs.openSync(log, "a");
        const child = spawn(program, args, { env, stdio: ["ignore", out, out] });
        fs.closeSync(out);
        this.children.push(child);
        return { child, log };
    }

    // The file-exchange service and the two agents' configuration, written by the demo script
    // as an operator would write it.
    async startAgents() {
        const store = path.join(this.dir, "servidor");
        fs.mkdirSync(path.join(store, "dados"), { recursive: true });
        const cert = path.join(store, "cert.pem");
        const key = path.join(store, "key.pem");
        run("openssl", ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert]);
        const quorvaneld = path.join(binDir, "quorvaneld");
        const admin = (args, input) =>
            run(quorvaneld, ["admin", "--data", path.join(store, "dados"), ...args], input);
        admin(["--create", "context-add", "DEMO"]);
        const secrets = { envia: password(), recebe: password() };
        for (const user of ["envia", "recebe"]) {
            admin(["user-add", "DEMO", user, user], `${secrets[user]}\n`);
        }
        const portFile = path.join(store, "porta");
        const server = this.spawn("quorvaneld", quorvaneld,
                                  ["--data", path.join(store, "dados"), "--listen", "127.0.0.1:0",
                                   "--cert", cert, "--key", key, "--port-file", portFile]);
        const port = await portFrom(portFile, server.child, server.log);
        this.server = server.child;
        this.demo = path.join(this.dir, "demo");
        run(path.join(sourceDir, "scripts/demo.sh"),
            ["--config-only", this.demo, String(port), cert, "DEMO", "envia", "recebe"],
            `${secrets.envia}\n${secrets.recebe}\n`, { ...process.env, QORVEX_BIN_DIR: binDir });
        this.sender = path.join(this.demo, "envia/data/");
        this.receiver = path.join(this.demo, "recebe/data/");

        fs.writeFileSync(path.join(this.units, `${agentUnit}.service.exec`),
                         `'${path.join(this.demo, "envia/bin/qorvex")}' /EXEC`);
        // The monitor's own work is not under test here: a process that runs until stopped.
        fs.writeFileSync(path.join(this.units, `${monitorUnit}.service.exec`), "sleep 3600");
        this.systemctl(["start", "--no-block", "--", `${agentUnit}.service`]);
        this.systemctl(["start", "--no-block", "--", `${monitorUnit}.service`]);
        this.receiverAgent = this.spawn("recebe", path.join(this.demo, "recebe/bin/qorvex"),
                                        ["/EXEC"], process.env).child;
    }

    systemctl(args) {
        return run(this.env.QORVEX_SYSTEMCTL, args, "", this.env);
    }

    unitPid(unit) {
        const file = path.join(this.units, `${unit}.service.pid`);
        return fs.existsSync(file) ? Number(fs.readFileSync(file, "utf8")) : 0;
    }

    unitRunning(unit) {
        const pid = this.unitPid(unit);
        return pid > 0 && isAlive(pid);
    }

    // Calls of the service manager other than queries, oldest first.
    unitRequests() {
        const file = path.join(this.units, "calls");
        const calls = fs.existsSync(file) ? fs.readFileSync(file, "utf8").split("\n") : [];
        return calls.filter((call) => call && !call.startsWith("show"));
    }

    refuseStart(unit, reason) {
        const file = path.join(this.units, `${unit}.service.refuse`);
        if (reason) {
            fs.writeFileSync(file, `${reason}\n`);
        } else {
            fs.rmSync(file, { force: true });
        }
    }

    // A file dropped into the sending agent's outbox as an application drops it: written under
    // another name, then renamed in.
    drop(name, text) {
        const outbox = path.join(this.demo, "envia/saida");
        const temporary = path.join(this.dir, `${name}.part`);
        fs.writeFileSync(temporary, text);
        fs.renameSync(temporary, path.join(outbox, name));
    }

    // What the sending agent does first at each activation: a kind's session folder emptied.
    emptySessionFolder(kind) {
        fs.rmSync(path.join(this.sender, "Qorvex.fms", `${kind}.tty`),
                  { recursive: true, force: true });
    }

    stopServer() {
        this.server.kill("SIGKILL");
    }

    killReceiver() {
        this.receiverAgent.kill("SIGKILL");
    }

    async startWeb({ folders, extra = [] } = {}) {
        const accounts = path.join(this.dir, "orbel-web.users");
        const conf = path.join(this.dir, "orbel-web.conf");
        const portFile = path.join(this.dir, "orbel-web.port");
        const shown = folders || [this.sender, this.receiver];
        fs.writeFileSync(conf, [
            "listen = 127.0.0.1:0",
            `port-file = ${portFile}`,
            ...shown.map((folder) => `folder = ${folder}`),
            `accounts = ${accounts}`,
            `agent-service = ${agentUnit}`,
            `monitor-service = ${monitorUnit}`,
            ...extra,
            "",
        ].join("\n"));
        const web = path.join(binDir, "orbel-web");
        for (const [account, role] of [[this.operator, "operator"], [this.viewer, "viewer"]]) {
            run(web, ["user", "add", account.user, "--role", role, "--config", conf],
                `${account.password}\n`);
        }
        const server = this.spawn("orbel-web", web, ["--config", conf]);
        this.webLog = server.log;
        this.web = server.child;
        this.url = `http://127.0.0.1:${await portFrom(portFile, server.child, server.log)}`;
        return this.url;
    }

    async stop() {
        for (const child of this.children) {
            if (child.exitCode === null && child.signalCode === null) {
                child.kill("SIGTERM");
            }
        }
        for (const unit of [agentUnit, monitorUnit]) {
            const pid = this.unitPid(unit);
            if (pid > 0 && isAlive(pid)) {
                process.kill(pid, "SIGTERM");
            }
        }
        // The agents end their activations first; what has not ended by then is killed.
        const end = Date.now() + 10000;
        const pids = () => [...this.children.map((child) => child.exitCode === null &&
                                                 child.signalCode === null ? child.pid : 0),
                            this.unitPid(agentUnit), this.unitPid(monitorUnit)]
            .filter((pid) => pid > 0 && isAlive(pid));
        while (pids().length > 0 && Date.now() < end) {
            await sleep(100);
        }
        for (const pid of pids()) {
            process.kill(pid, "SIGKILL");
        }
        // The checked build's sanitizers report into the program's own output: a console that
        // passed its test while corrupting memory has not passed.
        const report = this.webLog ? readTail(this.webLog) : "";
        const broken = /ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:/.test(report);
        if (!process.env.QORVEX_KEEP_TEST_DIR && !broken) {
            fs.rmSync(this.dir, { recursive: true, force: true });
        }
        if (broken) {
            throw new Error(`orbel-web's sanitizer report (in ${this.webLog}):\n${report}`);
        }
    }
}
