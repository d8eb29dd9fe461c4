#pragma once

// The rows of a session window's lists, one text per cell. Rows are appended in bulk while a piece
// is read and shown to the views once per piece, so a log of many thousand lines stays fast.

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace qorvex::ui {

class EventRowsModel : public QAbstractTableModel {
public:
    EventRowsModel(QStringList cabecalhos, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Appended rows reach the views at the next p_Publica.
    int f_Adiciona(const QStringList& celulas);
    void p_Publica();
    // Rows not yet published are stored cells only; the views learn of them with the rest.
    void p_DefineCelula(int linha, int coluna, const QString& texto);
    const QString& f_Celula(int linha, int coluna) const;
    int f_Linhas() const { return static_cast<int>(v_Celulas.size()) / v_Colunas; }
    void p_Limpa();

private:
    QStringList v_Cabecalhos;
    int v_Colunas;
    int v_Publicadas = 0;
    std::vector<QString> v_Celulas; // row-major
};

} // namespace qorvex::ui
