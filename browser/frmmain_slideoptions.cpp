// The main window's slideshow options.

#include "browser/frmmain.h"

#include "app/viewerstate.h"
#include "base/numbertext.h"
#include "browser/delaylengthvalidator.h"
#include "browser/filelist.h"
#include "display/showcurrentimage.h"
#include "slideshow/frmslideshow.h"
#include "slideshow/slidedelay.h"
#include "slideshow/slideshowsetup.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

void frmMain::connectSlideOptions()
{
    txtSlideDelay->setMaxLength(32767);
    txtSlideDelay->setValidator(new DelayLengthValidator(txtSlideDelay));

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
    m_slideDelay
            = slideDelayFromText(txtSlideDelay->text(), point.isEmpty() ? QChar() : point.at(0));
    // The same text is left alone (an assignment would move the cursor to
    // the end); a different one sends one more change, which settles.
    const QString settled = numberText(m_slideDelay);
    if (txtSlideDelay->text() != settled)
        txtSlideDelay->setText(settled);
    // The slider keeps to its range (a typed "-5" puts it at 0) and this
    // move is the program's, not a click.
    const QSignalBlocker quiet(sliderSlideDelay);
    sliderSlideDelay->setValue(int(roundHalfEven(m_slideDelay)));
}

void frmMain::sliderSlideDelay_Click()
{
    m_slideDelay = sliderSlideDelay->value();
    txtSlideDelay->setText(numberText(m_slideDelay));
}

void frmMain::cmdSlideShow_Click()
{
    // The show always takes the slider's whole number of seconds.
    m_slideDelay = sliderSlideDelay->value();
    frmSlideShow slideShow(pictures(), slideShowSetup(), this);
    m_slideShowOpen = true;
    slideShow.Form_Load();
    slideShow.exec();
    m_slideShowOpen = false;
    // The main window's index never moved: its neighbours are read ahead again.
    readNeighboursAhead();
}

SlideShowSetup frmMain::slideShowSetup() const
{
    SlideShowSetup setup;
    // The names copied by the last file click, not ImageCount: after SET the
    // count may say otherwise, and the show never reads past the names it has.
    setup.names = m_state.ImageNames;
    if (!setup.names.isEmpty() && setup.names.last().isEmpty())
        setup.names.removeLast();
    setup.folder = mainView().folder;
    setup.listFolder = filSelect->path();
    setup.selected = m_state.CurrentIndex;
    setup.fromFirst = optSlideFirst->isChecked();
    setup.random = optSlideRandom->isChecked();
    setup.loop = chkSlideRepeat->isChecked();
    setup.delay = m_slideDelay;
    return setup;
}
