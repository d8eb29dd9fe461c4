// Talking to orbel-web: JSON answers, form posts carrying the session's CSRF token, and one place
// that notices a session that ended, so every view falls back to the logon form the same way.

export const session = { user: "", role: "", csrf: "" };

export class ApiError extends Error {
    constructor(status, message, body) {
        super(message);
        this.status = status;
        this.body = body;
    }
}

let onLoggedOff = () => {};

export function whenLoggedOff(handler) {
    onLoggedOff = handler;
}

export function query(params) {
    const search = new URLSearchParams();
    for (const [key, value] of Object.entries(params)) {
        if (value !== undefined && value !== null && value !== "") {
            search.set(key, String(value));
        }
    }
    const text = search.toString();
    return text ? "?" + text : "";
}

async function answer(response) {
    let body = null;
    const type = response.headers.get("Content-Type") || "";
    if (type.includes("json")) {
        body = await response.json().catch(() => null);
    }
    if (response.ok) {
        return body;
    }
    const message = (body && body.erro) || `Erro ${response.status} ${response.statusText}`;
    if (response.status === 401) {
        onLoggedOff(message);
    }
    throw new ApiError(response.status, message, body);
}

export async function get(path, params = {}) {
    const response = await fetch(path + query(params), {
        credentials: "same-origin",
        headers: { Accept: "application/json" },
    });
    return answer(response);
}

// Logon is the one post without a token: there is no session yet to take it from.
export async function post(path, fields = {}) {
    const headers = { "Content-Type": "application/x-www-form-urlencoded" };
    if (session.csrf) {
        headers["X-CSRF-Token"] = session.csrf;
    }
    const response = await fetch(path, {
        method: "POST",
        credentials: "same-origin",
        headers,
        body: new URLSearchParams(fields).toString(),
    });
    return answer(response);
}

export function remember(body) {
    session.user = body.user;
    session.role = body.role;
    session.csrf = body.csrf;
}

export function forget() {
    session.user = "";
    session.role = "";
    session.csrf = "";
}

export function isOperator() {
    return session.role === "operator";
}
