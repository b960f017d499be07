// The main window's slideshow options.

#include "browser/frmmain.h"

#include "app/numbertext.h"
#include "app/viewerstate.h"
#include "slideshow/frmslideshow.h"
#include "slideshow/slidedelay.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSlider>

void frmMain::connectSlideOptions()
{
    // At most two characters can be typed or pasted, but the box's own
    // rewrite of a pasted ".5" must show whole as "0.5", which a maximum
    // length would cut: the limit is a validator, which binds the user's
    // edits only, and lets that one longer form stand.
    const QString point = QRegularExpression::escape(QLocale().decimalPoint());
    txtSlideDelay->setMaxLength(32767);
    txtSlideDelay->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral(".{0,2}|0(?:\\.|%1)\\d").arg(point)), txtSlideDelay));

    connect(optSlideSelected, &QRadioButton::clicked, this, &frmMain::optSlideSelected_Click);
    connect(optSlideFirst, &QRadioButton::clicked, this, &frmMain::optSlideFirst_Click);
    connect(optSlideRandom, &QRadioButton::clicked, this, &frmMain::optSlideRandom_Click);
    connect(txtSlideDelay, &QLineEdit::textChanged, this, &frmMain::txtSlideDelay_Change);
    // Every move by the user, with the mouse or the keyboard, counts as a
    // click, so the text box always shows the delay the show will use. The
    // program's own moves send nothing (see txtSlideDelay_Change).
    connect(sliderSlideDelay, &QSlider::valueChanged, this, &frmMain::sliderSlideDelay_Click);
    connect(cmdSlideShow, &QPushButton::clicked, this, &frmMain::cmdSlideShow_Click);
}

void frmMain::optSlideSelected_Click()
{
    chkSlideRepeat->setEnabled(true);
}

void frmMain::optSlideFirst_Click()
{
    chkSlideRepeat->setEnabled(true);
}

void frmMain::optSlideRandom_Click()
{
    // A random show always loops.
    chkSlideRepeat->setChecked(true);
    chkSlideRepeat->setEnabled(false);
}

void frmMain::txtSlideDelay_Change()
{
    const QString point = QLocale().decimalPoint();
    m_state.SlideDelay
            = slideDelayFromText(txtSlideDelay->text(), point.isEmpty() ? QChar() : point.at(0));
    // The same text sends no change, so the rewrite settles at once.
    txtSlideDelay->setText(numberText(m_state.SlideDelay));
    // The slider keeps to its range (a typed "-5" puts it at 0) and this
    // move is the program's, not a click.
    const QSignalBlocker quiet(sliderSlideDelay);
    sliderSlideDelay->setValue(int(roundHalfEven(m_state.SlideDelay)));
}

void frmMain::sliderSlideDelay_Click()
{
    m_state.SlideDelay = sliderSlideDelay->value();
    txtSlideDelay->setText(numberText(m_state.SlideDelay));
}

void frmMain::cmdSlideShow_Click()
{
    // The show always takes the slider's whole number of seconds.
    m_state.SlideDelay = sliderSlideDelay->value();
    frmSlideShow slideShow(*this);
    slideShow.Form_Load();
    slideShow.exec();
}
