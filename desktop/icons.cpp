#include "desktop/icons.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

namespace {
// Each command its own picture, and one in colour, so that the greyed picture of a disabled
// button is told from the enabled one at a glance.
struct ToolFace {
    const char* hint;
    const char* icon;   // freedesktop icon name
    const char* symbol; // without the icon
};
const ToolFace toolFaces[] = {
    {"Excluir Vôo", "edit-clear-all", "✈"},
    {"Cancelar Classe", "list-remove", "⊗"},
    {"Cancelar Serviço", "dialog-error", "⊠"},
    {"Regerar Serviços do Plano de Vôo", "edit-redo", "⟳"},
    {"Incluir", "list-add", "+"},
    {"Alterar", "accessories-text-editor", "✎"},
    {"Excluir", "edit-delete", "−"},
    {"Localizar", "edit-find", "⌕"},
    {"Confirmar", "emblem-default", "✔"},
    {"Cancelar", "process-stop", "✘"},
    {"Verificar", "object-rotate-right", "↻"},
    {"Imprimir", "document-print", "▤"},
    {"Visualizar", "document-print-preview", "▣"},
    {"Salvar como", "document-save-as", "⇩"},
    {"Editar relatório", "document-edit", "✎"},
    {"Ajuda", "help-browser", "?"},
    {"Fechar", "window-close", "✕"},
    {"Primeiro", "go-first", "⇤"},
    {"Anterior", "go-previous", "◀"},
    {"Próximo", "go-next", "▶"},
    {"Último", "go-last", "⇥"},
    {"Pesquisar", "system-search", "…"},
};

// The exact hint first, then the first command the hint starts with.
const ToolFace* FaceOf(const std::string& hint) {
    for (const ToolFace& face : toolFaces)
        if (hint == face.hint)
            return &face;
    for (const ToolFace& face : toolFaces)
        if (hint.rfind(face.hint, 0) == 0)
            return &face;
    return nullptr;
}

// The theme's icon; a session whose desktop names another theme (or none) without it gets the
// one of the theme the program installs, from its folders.
QIcon ThemeIcon(const QString& name) {
    QIcon icon = QIcon::fromTheme(name);
    if (!icon.isNull() && !icon.availableSizes().isEmpty())
        return icon;
    QIcon installed;
    for (const char* size : {"16x16", "24x24", "32x32", "48x48"}) {
        const QString file = QString("/usr/share/icons/Adwaita/%1/legacy/%2.png").arg(size, name);
        if (QFile::exists(file))
            installed.addFile(file);
    }
    return installed.isNull() ? icon : installed;
}

// The picture of a disabled button: grey and faded, whatever the theme's own greying makes of
// an icon that is pale already.
QPixmap Faded(const QPixmap& normal) {
    QImage image = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int grey = 160 + qGray(pixel) * 80 / 255;
            image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(pixel) * 2 / 5));
        }
    QPixmap faded = QPixmap::fromImage(image);
    faded.setDevicePixelRatio(normal.devicePixelRatio());
    return faded;
}
} // namespace

QIcon ToolIconFor(const std::string& hint) {
    const ToolFace* face = FaceOf(hint);
    if (!face)
        return {};
    const QIcon theme = ThemeIcon(QString::fromLatin1(face->icon));
    if (theme.isNull())
        return theme;
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48}) {
        const QPixmap normal = theme.pixmap(QSize(size, size));
        if (normal.isNull())
            continue;
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(Faded(normal), QIcon::Disabled);
    }
    return icon.isNull() ? theme : icon;
}

QString ToolSymbolFor(const std::string& hint) {
    const ToolFace* face = FaceOf(hint);
    return face ? QString::fromUtf8(face->symbol) : QString();
}
