// A file manager's window, reduced to what a drag needs: a press anywhere
// starts dragging the file named on the command line, offered as a file
// manager offers it (its address). It keeps running after the drop: the
// window it was dropped on reads the address from it afterwards.

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class DragSource final : public QLabel {
public:
    explicit DragSource(QString file) : QLabel(file), m_file(std::move(file)) {
        setWindowTitle("Drag source");
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_file)});
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QString m_file;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    DragSource source(QString::fromLocal8Bit(argv[1]));
    source.resize(240, 80);
    source.show();
    return app.exec();
}
