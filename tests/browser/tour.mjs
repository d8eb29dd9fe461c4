// A walk through every page of the console as an operator sees it after a working day: one file
// sent, then the file-exchange service gone and an error kept. At each stop `visit(name)` is
// called with the page on screen: the accessibility check runs axe there, the screenshot script
// takes a picture.

import { logon } from "./browser.mjs";
import { agentCard, detailsRows, openKind, uploadsCaption } from "./pages.mjs";

export async function prepareDay(web) {
    await web.startAgents();
    await web.startWeb();
}

export async function tour(web, page, visit) {
    await page.goto(web.url);
    await page.getByRole("heading", { name: "Entrar" }).waitFor();
    await visit("logon");

    await logon(page, web.url, web.operator);
    const card = agentCard(page, web.sender);
    await card.getByText("Aplic.Ativ.", { exact: true }).waitFor({ timeout: 60000 });
    web.drop("NOTA0001.TXT", "primeiro arquivo\n");
    await openKind(page, card, uploadsCaption);
    await detailsRows(page).filter({ hasText: "NOTA0001.TXT" }).first().waitFor({ timeout: 90000 });
    web.stopServer();
    web.drop("NOTA0002.TXT", "segundo arquivo\n");
    await page.getByRole("region", { name: /^Erros/ }).getByRole("listitem").first()
        .waitFor({ timeout: 90000 });
    await visit("kind-events");

    await page.getByLabel("Agrega detalhes das tarefas").uncheck();
    await page.getByRole("tab", { name: "DEMO" }).click();
    await page.getByRole("tabpanel", { name: "DEMO" }).getByRole("listitem").first().waitFor();
    await visit("kind-task");
    await page.getByLabel("Agrega detalhes das tarefas").check();

    await page.getByRole("link", { name: "Visão geral", exact: true }).click();
    await agentCard(page, web.sender).waitFor();
    await visit("overview");

    await agentCard(page, web.sender).getByRole("button", { name: "Parar serviço (encerrar)" })
        .click();
    await page.getByRole("dialog", { name: "Atenção" }).waitFor();
    await visit("confirm-stop");
    await page.getByRole("button", { name: "Não" }).click();

    await page.getByRole("link", { name: "Histórico" }).click();
    await page.getByRole("heading", { name: "Histórico" }).waitFor();
    await page.getByLabel("Pasta de dados").selectOption({ label: web.sender });
    await page.getByRole("button", { name: "Filtrar" }).click();
    await page.getByRole("table", { name: "Arquivos transferidos" }).waitFor();
    await page.getByText(/arquivo\(s\); mostrando/).waitFor();
    await visit("history");
}
