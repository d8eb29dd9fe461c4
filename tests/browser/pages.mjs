// How the tests find things on the console's pages: by the names a user sees and a screen
// reader reads, never by the page's inner structure.

export const uploadsCaption =
    "ENVIO de arquivos para Quorvanel (e ou recepção de FTP), conforme Tarefas";
export const downloadsCaption = "RECEBIMENTO de arquivos do Quorvanel, conforme Tarefas";

// The overview's card of one data folder.
export function agentCard(page, dataFolder) {
    return page.getByRole("region", { name: dataFolder, exact: true });
}

// The row of a kind in a card, found by its caption.
export function kindRow(card, caption) {
    return card.getByRole("row").filter({ has: card.page().getByRole("link", { name: caption }) });
}

// The explicit state in words of a kind's row, as shown.
export function kindState(row) {
    return row.getByRole("cell").nth(2).textContent();
}

export async function openKind(page, card, caption) {
    await kindRow(card, caption).getByRole("link", { name: caption }).click();
    await page.getByRole("heading", { level: 2, name: caption }).waitFor();
}

export function detailsRows(page) {
    return page.getByRole("tabpanel", { name: "Detalhes" }).getByRole("row");
}

// A POST from inside the logged-on page, as a forged form or script would send it: with the
// session's cookie, and with the CSRF token only when given one.
export function postFromPage(page, path, fields, token) {
    return page.evaluate(async ({ path, fields, token }) => {
        const headers = { "Content-Type": "application/x-www-form-urlencoded" };
        if (token !== undefined) {
            headers["X-CSRF-Token"] = token;
        }
        const response = await fetch(path, { method: "POST", headers,
                                              body: new URLSearchParams(fields).toString() });
        return { status: response.status, body: await response.json().catch(() => null) };
    }, { path, fields, token });
}

export async function sessionToken(page) {
    return page.evaluate(async () => (await (await fetch("/api/session")).json()).csrf);
}
