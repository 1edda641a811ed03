#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace nivaro {

class AdArchive;

// The archive to manage: every ad with its date, section, firm and first
// words, newest first; a search box that filters them as it is typed; an ad
// to load into the composer or to delete. It asks the archive and reports
// what the user chose; the composer does the loading and deleting.
class ArchiveDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ArchiveDialog(const AdArchive& archive, QWidget* parent = nullptr);

    // Lists the archive again (after a delete).
    void refresh();
    // The key of the chosen ad, empty when none is chosen or shown.
    QString currentKey() const;
    int shownCount() const;

    QLineEdit* searchBox() const { return m_search; }
    QTreeWidget* list() const { return m_list; }
    QPushButton* loadButton() const { return m_load; }
    QPushButton* deleteButton() const { return m_delete; }

Q_SIGNALS:
    void loadRequested(const QString& key);
    void deleteRequested(const QString& key);

private:
    void applyFilter();

    const AdArchive& m_archive;
    QLineEdit* m_search;
    QTreeWidget* m_list;
    QLabel* m_count;
    QPushButton* m_load;
    QPushButton* m_delete;
};

} // namespace nivaro
