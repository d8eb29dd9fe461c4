// The console speaks as the monitoring window does: the same captions, questions and messages.

export const kinds = [
    ["TrEntrad", "RECEBIMENTO de arquivos do Quorvanel, conforme Tarefas"],
    ["TrUplEsp", "ENVIO de arquivos para Quorvanel (e ou recepção de FTP), conforme Tarefas"],
    ["TrUplGen", "ENVIO de arquivos para Quorvanel, conforme Tabela de Uploads (genérico)"],
    ["TrComand", "Processa arquivos de COMANDOS"],
    ["TrEntradAvulsas", "RECEBIMENTO de arquivos avulsos do Quorvanel"],
    ["TrUplAvulsos", "ENVIO de arquivos avulsos para Quorvanel"],
    ["TrDownloadsFTP", "RECEPÇÃO de arquivos via FTP, conforme Tarefas"],
    ["TrUploadsFTP", "TRANSMISSÃO de arquivos via FTP, conforme Tarefas"],
];

export function kindCaption(name) {
    const found = kinds.find(([folder]) => folder === name);
    return found ? found[1] : name;
}

// What a lamp's colour means, for those who cannot see it.
export const lampWords = {
    green: "ocioso",
    yellow: "preparando ou finalizando",
    red: "processando arquivos",
    blue: "outro estado",
    black: "agente inativo",
    silver: "desligado ou desconhecido",
};

export const texts = {
    title: "Monitoração do Serviço Tratador",
    start: "Ativar serviço (executar)",
    stop: "Parar serviço (encerrar)",
    startHint: "Ativa serviço tratador",
    stopHint: "Desativa serviço tratador",
    attention: "Atenção",
    details: "Detalhes",
    waiting: "Aguardando...",
    inactive: "Inativa!",
    active: "Ativa",
    currentStatus: "Status corrente :",
    close: "Fechar",
    noLastActivation: "nenhuma",
    reconnecting: "Reconectando...",
    connected: "Ao vivo",
    sessionEnded: "Sessão encerrada. Entre novamente.",
    actionRefused: "Ação recusada",
    actionDone: "Ação concluída",
    asking: "Aguarde...",
};
