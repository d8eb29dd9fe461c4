/*
 * Keeps the texts of a list in one flat vector and shows them to Qt's views in batches. f_Adiciona
 * only grows the storage; p_Publica then raises v_Publicadas to the stored count and announces the
 * difference as one insert. The views are told of rows below v_Publicadas, while f_Celula and
 * p_DefineCelula also reach rows still waiting.
 */
#include "ui/orbel/event_rows_model.h"

namespace qorvex::ui {

// v_Colunas counts the member, since the parameter has been moved from; v_Cabecalhos must stay
// declared before it.
EventRowsModel::EventRowsModel(QStringList cabecalhos, QObject* parent)
    : QAbstractTableModel(parent), v_Cabecalhos(std::move(cabecalhos)),
      v_Colunas(static_cast<int>(v_Cabecalhos.size())) {}

int EventRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : v_Publicadas;
}

int EventRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : v_Colunas;
}

QVariant EventRowsModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= v_Publicadas) {
        return {};
    }
    return f_Celula(index.row(), index.column());
}

QVariant EventRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= v_Colunas) {
        return {};
    }
    return v_Cabecalhos.at(section);
}

int EventRowsModel::f_Adiciona(const QStringList& celulas) {
    // Short rows are padded and surplus cells dropped, so the vector stays a multiple of
    // v_Colunas, on which f_Linhas and the cell index depend.
    for (int c = 0; c < v_Colunas; ++c) {
        v_Celulas.push_back(c < celulas.size() ? celulas.at(c) : QString());
    }
    return f_Linhas() - 1;
}

void EventRowsModel::p_Publica() {
    const int total = f_Linhas();
    if (total > v_Publicadas) {
        // With 3 rows published and 5 stored, rows 3 to 4 are announced.
        beginInsertRows({}, v_Publicadas, total - 1);
        v_Publicadas = total;
        endInsertRows();
    }
}

void EventRowsModel::p_DefineCelula(int linha, int coluna, const QString& texto) {
    QString& celula = v_Celulas[static_cast<std::size_t>(linha * v_Colunas + coluna)];
    if (celula == texto) {
        return;
    }
    celula = texto;
    if (linha < v_Publicadas) {
        const QModelIndex i = index(linha, coluna);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
}

const QString& EventRowsModel::f_Celula(int linha, int coluna) const {
    return v_Celulas[static_cast<std::size_t>(linha * v_Colunas + coluna)];
}

void EventRowsModel::p_Limpa() {
    beginResetModel();
    v_Celulas.clear();
    v_Publicadas = 0;
    endResetModel();
}

} // namespace qorvex::ui
