#pragma once

// Names shared by the four programs through the start-up module: the data folder's fixed files
// and folders, the run-control file's sections and keys, and the session kinds' short names.
// Folder names end with "/"; all are relative to the data folder unless said otherwise.

#include <array>

namespace qorvex {

inline constexpr const char* kConfigFileName = "Qorvex.ini";

// Run-control file names: the agent's default and everyone else's.
inline constexpr const char* kAgentRunControlName = "RunSvAGT.ini";
inline constexpr const char* kDefaultRunControlName = "RunSrvc.ini";

// In the program's folder: moves the data folder to its "Paths"/"Data" value.
inline constexpr const char* kDataFolderOverrideFile = "Quorvanel.ini";
inline constexpr const char* kDataFolderOverrideSection = "Paths";
inline constexpr const char* kDataFolderOverrideKey = "Data";

inline constexpr const char* kModelListsFolder = "ListasGabaritos";
inline constexpr const char* kMailOutboxFolder = "Email_Saida/";
inline constexpr const char* kWorkTempFolder = "Temp/";
inline constexpr const char* kTaskFolder = "Qorvex.tsk/";
inline constexpr const char* kLooseDownloadsRunningFolder = "Avulsos/Executando/Downloads";
inline constexpr const char* kLooseUploadsRunningFolder = "Avulsos/Executando/Uploads";
inline constexpr const char* kLooseDownloadsDoneFolder = "Avulsos/Concluidos/Downloads";
inline constexpr const char* kLooseUploadsDoneFolder = "Avulsos/Concluidos/Uploads";
// Inside the status root.
inline constexpr const char* kUploadProgressFolder = "Progresso/Uploads";
inline constexpr const char* kDownloadProgressFolder = "Progresso/Downloads";
inline constexpr const char* kProgressExtension = "PFT";

// Run-control file: sections and keys.
inline constexpr const char* kRunControlServiceSection = "Servico";
inline constexpr const char* kRunControlRunSection = "Executar"; // + instance suffix
inline constexpr const char* kRunControlMonitorSection = "Monitor";
inline constexpr const char* kRunControlServiceNameKey = "ServiceName";
inline constexpr const char* kRunControlMonitorServiceKey = "Monitor";
inline constexpr const char* kRunControlStopKey = "Finalizar";
inline constexpr const char* kRunControlStopAtKey = "EncerrarEm";
inline constexpr const char* kRunControlProgramKey = "AplicacaoPath";
inline constexpr const char* kRunControlConfigArgumentKey = "AplicacaoConfig";
inline constexpr const char* kRunControlActivityKey = "ColetaTempoAtividade";
inline constexpr const char* kRunControlTickKey = "GetTickCount";
// The yes and no values of the run-control file.
inline constexpr const char* kRunControlYes = "SIM";
inline constexpr const char* kRunControlNo = "NÃO";

// Short names of the session kinds 0 to 7, nine characters each, for log and mail lines.
inline constexpr std::array<const char*, 8> kSessionShortNames = {
    "Downloads", "UploadsEs", "UpGeneric", "ComandosG",
    "DnloadsAv", "UploadsAv", "DnloadFtp", "UploadFtp"};

} // namespace qorvex
