# The headers each precompiled header holds (scripts/libraries.cmake, CMakeLists.txt,
# tests/support): the standard ones the libraries use most, and the Qt classes the application
# and its tests include, by name. Qt's module headers (<QtWidgets> ...) would bring every class
# of a module, half again as much for every unit to load and the header itself to build. A
# class missing here still compiles, from its own header; add it when many files include it.
set(QIV_STD_PCH_HEADERS
  <algorithm> <cstdint> <filesystem> <functional> <map> <memory> <optional> <set> <string>
  <string_view> <vector>)
# Qt's widgets, painting and printing classes (qiv_qt_pch: the libraries from platform/gui up).
set(QIV_QT_PCH_HEADERS
  <QAbstractButton> <QAbstractTableModel> <QAbstractTextDocumentLayout> <QAction> <QApplication>
  <QBrush> <QButtonGroup> <QCheckBox> <QCloseEvent> <QColor> <QComboBox> <QContextMenuEvent>
  <QCoreApplication> <QCursor> <QDesktopServices> <QDialog> <QDir> <QDrag> <QDragEnterEvent>
  <QElapsedTimer> <QEvent> <QEventLoop> <QFileDialog> <QFocusEvent> <QFont> <QFontDatabase>
  <QFontInfo> <QFontMetrics> <QFontMetricsF> <QFrame> <QGroupBox> <QGuiApplication> <QHBoxLayout>
  <QHeaderView> <QIcon> <QImage> <QKeyEvent> <QKeySequence> <QLabel> <QLineEdit> <QListWidget>
  <QMainWindow> <QMdiArea> <QMdiSubWindow> <QMenu> <QMenuBar> <QMessageBox> <QMimeData>
  <QMouseEvent> <QMoveEvent> <QObject> <QPageLayout> <QPageSize> <QPaintDevice> <QPainter>
  <QPalette> <QPen> <QPixmap> <QPlainTextEdit> <QPoint> <QPointer> <QPolygon> <QPrintDialog>
  <QPrinter> <QPrinterInfo> <QProcess> <QProgressBar> <QPushButton> <QRadioButton> <QRect>
  <QResizeEvent> <QScopeGuard> <QScreen> <QScrollBar> <QShowEvent> <QSignalBlocker> <QSize>
  <QSplitter> <QStandardPaths> <QStatusBar> <QString> <QStringList> <QStyle> <QStyleOptionButton>
  <QStyledItemDelegate> <QTableView> <QTemporaryDir> <QTextBlock> <QTextBrowser> <QTextCursor>
  <QTextDocument> <QTextEdit> <QTextLayout> <QTextOption> <QThread> <QTime> <QTimer> <QToolBar>
  <QToolButton> <QToolTip> <QTreeView> <QTreeWidget> <QUrl> <QVBoxLayout> <QValidator>
  <QWheelEvent> <QWidget>)
# What the window tests add: Qt's test library and a few classes only tests name.
set(QIV_QT_TEST_PCH_HEADERS
  <QByteArray> <QClipboard> <QFile> <QFileInfo> <QSignalSpy> <QStyleOption> <QTest>)
