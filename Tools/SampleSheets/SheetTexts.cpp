/*
 * Holds the words and measures of the sample sheets and hands them out as one constant list. A
 * small function builds each printed side, sheet() makes a specification with its size and the
 * default type settings, and AllSheets joins the two and adjusts margins, type sizes and language
 * where a sheet needs it. The list is built on the first call and shared by later ones.
 * SideText::plainText gives the same words as bare text, in the order in which the renderer prints
 * them, so a reading of the picture can be compared with it.
 */
#include "SheetTexts.h"

namespace samplesheets {

// A paragraph stays one line here however often the renderer wraps it on paper, so line breaks in
// the picture and in this text do not correspond. The logo leaves no trace, as it carries no
// words.
QString SideText::plainText() const {
    QStringList all;
    // Without this test a side that has no heading would begin with an empty line.
    if (!heading.isEmpty()) all << heading;
    // Appends the entries of both lists one by one, paragraphs before lines, as RenderSide draws
    // them. Empty entries are kept, so the receipt's gaps appear as empty lines.
    all << paragraphs << lines;
    // The join puts a break only between entries, so the last one gets its own. The card gives
    // five lines, each ended by a break; a blank side gives a single break.
    return all.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

// Front of the two-sided sheet. Adjacent literals inside one QStringLiteral are joined as they
// stand, so each piece carries its own space at the end: without it "first" and "Monday" would
// become one word. A comma between two QStringLiterals starts a new paragraph.
SideText letterFront() {
    SideText s;
    s.heading = QStringLiteral("A Letter from the Riverside Reading Room");
    // The logo makes this a colour side: the tests expect a .ppm for it and a .pgm for sides
    // without a logo. It also narrows the heading's box, while the paragraphs start below it at
    // full width.
    s.logo = true;
    s.paragraphs = {
        QStringLiteral("Dear members, the reading room by the river will open its new wing on the first "
                       "Monday of next month. The builders have finished the roof, the tall windows face "
                       "the water, and the long oak tables are back in their places after a careful cleaning."),
        QStringLiteral("We have moved the newspapers and magazines to the ground floor, next to the tea "
                       "counter, so that visitors who come in for a quick look at the morning papers no "
                       "longer have to climb the stairs. The quiet study rooms are now on the upper floor, "
                       "well away from the doors and the street."),
        QStringLiteral("Several readers asked for longer opening hours during the winter. From November the "
                       "building will stay open until eight in the evening on weekdays, and the staff will "
                       "be glad to help anyone who wants to learn how to use the catalogue or the scanning desk."),
        QStringLiteral("Thank you for your patience while the work went on. Please bring a friend to the "
                       "opening afternoon, when the local choir will sing a few songs and the bakery across "
                       "the bridge will serve fresh bread and apple cake."),
        QStringLiteral("With kind regards, the staff of the reading room"),
    };
    return s;
}

// The only back side with print in the set. The tests list the back files by name and count the
// files of a full run, so text on another back changes both expectations.
SideText letterBack() {
    SideText s;
    s.heading = QStringLiteral("Notes for Volunteers");
    s.paragraphs = {
        QStringLiteral("Volunteers meet every Thursday at ten in the small kitchen behind the main desk. "
                       "Please sign the visitors book when you arrive and collect a name badge from the "
                       "blue drawer under the counter."),
        QStringLiteral("Returned books go onto the wooden trolley by the window. Check each cover for "
                       "damage, wipe it with a dry cloth, and place it on the shelf marked with the first "
                       "letter of the surname of its author."),
        QStringLiteral("When a reader needs help with the computers, ask them to write down what they were "
                       "trying to do. Most problems are solved by closing the program and starting it again, "
                       "and the rest can wait for the technician, who visits on Friday mornings."),
        QStringLiteral("Keep the garden door locked after dark and switch off the lamps in the map room "
                       "before you leave. The last volunteer of the day takes the cash box to the office."),
    };
    return s;
}

// Four paragraphs in the default type on A4, with no logo, so the side stays grey and its heading
// may use the full width between the margins.
SideText reportFront() {
    SideText s;
    s.heading = QStringLiteral("Field Report on the Spring Garden Survey");
    s.paragraphs = {
        QStringLiteral("The survey team walked the eastern meadow on three dry mornings in April and counted "
                       "every flowering plant along four marked paths. The weather stayed mild, with a light "
                       "wind from the west and almost no frost after the first week."),
        QStringLiteral("Primroses and wild garlic covered most of the shaded ground near the stream, while the "
                       "open slope held early clover, daisies and a few patches of cowslip. The old hedge at "
                       "the northern edge had recovered well since the pruning two winters ago."),
        QStringLiteral("Birds were busy throughout the survey. We heard blackbirds, robins and wrens on every "
                       "visit, saw a pair of goldfinches nesting in the hawthorn, and watched a heron fishing "
                       "at the pond on the last morning."),
        QStringLiteral("We suggest leaving the lower meadow uncut until the end of July, so that the seeds "
                       "can ripen, and repairing the wooden bridge before the summer visitors arrive. The "
                       "full tables of counts are kept in the green folder in the garden office."),
    };
    return s;
}

// Plain body text like the report's, but placed on US Letter paper, which is wider and shorter
// than A4; the renderer wraps the same kind of paragraph to the other width.
SideText memoFront() {
    SideText s;
    s.heading = QStringLiteral("Memo about the Workshop Schedule");
    s.paragraphs = {
        QStringLiteral("From next week the workshop opens at seven in the morning and closes at four in the "
                       "afternoon. The earlier start gives the paint room time to dry between the two shifts "
                       "and lets the delivery van leave before the traffic on the main road builds up."),
        QStringLiteral("Each team keeps its own bench tidy and returns the shared tools to the wall board "
                       "before lunch. Missing tools should be written on the list by the door, together "
                       "with the name of whoever used them last."),
        QStringLiteral("The grinding machine will be serviced on Wednesday, so please plan any sharpening for "
                       "Monday or Tuesday. Safety glasses and gloves are in the grey cupboard, and spare ear "
                       "protection can be found in the top drawer of the office desk."),
        QStringLiteral("Questions about the new hours can be left with the foreman, who will collect them "
                       "and answer everyone at the meeting on Friday afternoon."),
    };
    return s;
}

// Shorter than the A4 texts because it has to fit A5: the renderer neither shrinks type nor starts
// another page, and what runs past the lower edge is lost. The tests also turn this side by known
// angles to check their angle measure.
SideText noticeFront() {
    SideText s;
    s.heading = QStringLiteral("Notice to Cyclists");
    s.paragraphs = {
        QStringLiteral("The path along the canal will be closed for repairs between the lock and the old "
                       "mill from the second to the twentieth of the month."),
        QStringLiteral("Please follow the signs through the park instead. The detour adds about ten minutes "
                       "to the ride and passes the cafe, the playground and the boating lake."),
        QStringLiteral("Riders with trailers or cargo bikes should use the wide gate on the northern side of "
                       "the park, because the narrow bridge near the fountain has steps at both ends."),
        QStringLiteral("We are sorry for the trouble and thank everyone for riding slowly near the workers."),
    };
    return s;
}

// Uses lines instead of paragraphs, so each entry is set in the fixed-pitch face and is not
// wrapped; an entry has to fit between the card's margins as it is.
SideText cardFront() {
    SideText s;
    s.heading = QStringLiteral("Morgan Ellis");
    s.logo = true;
    s.lines = {
        QStringLiteral("Bicycle Repairs and Spare Parts"),
        QStringLiteral("12 Mill Lane, Northbridge"),
        QStringLiteral("Telephone 0123 456 789"),
        QStringLiteral("Open Tuesday to Saturday"),
    };
    return s;
}

// Heading and lines only. The fixed-pitch face is what makes the price column work: the spaces
// inside each entry pad it to 26 characters, so the prices end at the same place. "Butter" takes
// 16 spaces before 2.35, "TOTAL" also 16 before the longer 39.00.
SideText receiptFront() {
    SideText s;
    s.heading = QStringLiteral("CORNER MARKET");
    // The sixteen prices add up to 39.00, the figure in both the total and the payment line; a
    // changed price means changing these two as well. The empty strings are blank lines on paper
    // and keep their full line height.
    s.lines = {
        QStringLiteral("Station Road, Northbridge"),
        QStringLiteral("Receipt number 20417"),
        QStringLiteral(""),
        QStringLiteral("Bread, wholemeal      2.10"),
        QStringLiteral("Milk, one litre       1.15"),
        QStringLiteral("Apples, one kilo      2.80"),
        QStringLiteral("Butter                2.35"),
        QStringLiteral("Coffee beans          6.90"),
        QStringLiteral("Carrots               0.95"),
        QStringLiteral("Cheddar cheese        3.60"),
        QStringLiteral("Orange juice          2.25"),
        QStringLiteral("Porridge oats         1.70"),
        QStringLiteral("Honey, small jar      4.10"),
        QStringLiteral("Tomatoes              1.85"),
        QStringLiteral("Paper napkins         1.20"),
        QStringLiteral("Washing liquid        3.45"),
        QStringLiteral("Rice, brown           1.95"),
        QStringLiteral("Lemons, three         1.05"),
        QStringLiteral("Chocolate biscuits    1.60"),
        QStringLiteral(""),
        QStringLiteral("TOTAL                39.00"),
        QStringLiteral("Paid by card         39.00"),
        QStringLiteral(""),
        QStringLiteral("Thank you for shopping"),
        QStringLiteral("with us. Please keep this"),
        QStringLiteral("receipt for returns within"),
        QStringLiteral("fourteen days."),
    };
    return s;
}

// Pages in other languages, for the text layer's languages: real words with accents and
// sharp s, and a Japanese page.
SideText frenchFront() {
    // The accented letters stand directly in the source, so the file has to be compiled as UTF-8.
    // They are printed in the same faces as the English sheets.
    SideText s;
    s.heading = QStringLiteral("Lettre du jardin partagé");
    s.paragraphs = {
        QStringLiteral("Chers voisins, le jardin partagé de la rue des Tilleuls rouvrira ses portes le premier "
                       "samedi de mai. Pendant l'hiver, les bénévoles ont réparé la clôture, nettoyé les allées "
                       "et planté trois pommiers près de la fontaine."),
        QStringLiteral("Cette année, nous aimerions créer un coin réservé aux enfants de l'école, avec des "
                       "fraises, des tomates cerises et des fleurs qui attirent les abeilles. Chacun pourra y "
                       "découvrir comment poussent les légumes."),
        QStringLiteral("La récolte sera partagée lors d'une fête à la fin du mois d'août. Apportez vos paniers, "
                       "vos recettes préférées et votre bonne humeur. Merci à tous pour votre aide précieuse."),
        QStringLiteral("Bien amicalement, les jardiniers"),
    };
    return s;
}

// Brings umlauts and sharp s into the set, in the heading as well as in the body, so both the sans
// and the serif face have to contain them.
SideText germanFront() {
    SideText s;
    s.heading = QStringLiteral("Nachricht aus der Stadtbücherei");
    s.paragraphs = {
        QStringLiteral("Liebe Leserinnen und Leser, die Stadtbücherei am Marktplatz öffnet nach dem Umbau wieder "
                       "ihre Türen. Die neuen Räume im Erdgeschoss sind hell und freundlich, und die großen "
                       "Fenster blicken auf den Brunnen."),
        QStringLiteral("Für Kinder gibt es jetzt eine gemütliche Leseecke mit Kissen, Bilderbüchern und einem "
                       "kleinen Tisch zum Malen. Jeden Mittwoch um fünfzehn Uhr liest eine Mitarbeiterin "
                       "Märchen und kurze Geschichten vor."),
        QStringLiteral("Wer Bücher zurückgeben möchte, kann den Rückgabekasten neben dem Eingang an der "
                       "Schulstraße benutzen, auch außerhalb der Öffnungszeiten."),
        QStringLiteral("Mit freundlichen Grüßen, Ihr Team der Bücherei"),
    };
    return s;
}

// Japanese is written without spaces between words, so the pieces of a paragraph are joined
// without a space at the end, unlike those of the other languages. Heading and body both need the
// CJK face, which SheetFonts::loadCjk has to load beforehand.
SideText japaneseFront() {
    SideText s;
    s.heading = QStringLiteral("図書館からのお知らせ");
    s.paragraphs = {
        QStringLiteral("市立図書館は、来月の第一月曜日から新しい閲覧室を開きます。大きな窓から川が見える明るい部屋で、"
                       "静かに本を読むことができます。"),
        QStringLiteral("子どものための絵本の部屋は二階に移りました。毎週水曜日の午後三時から、職員が昔話や短い物語を"
                       "読み聞かせます。"),
        QStringLiteral("返却ポストは正面入口の横にあります。開館時間外でも本を返すことができますので、どうぞご利用"
                       "ください。"),
        QStringLiteral("皆様のご来館を心からお待ちしております。"),
    };
    return s;
}

// Sets only name, description and size. The rest keeps the defaults of SheetSpec: 20 mm margins,
// 11 point body, 18 point heading, "eng" and two blank sides. Width comes before length; swapped,
// the two numbers would still compile and give a sheet lying on its side.
SheetSpec sheet(const char* name, const char* description, double widthMm, double lengthMm) {
    SheetSpec s;
    // Latin-1 reads one byte as one character, so names and descriptions should stay plain ASCII;
    // an accented letter from this UTF-8 source would turn into two wrong characters.
    s.name = QLatin1String(name);
    s.description = QLatin1String(description);
    s.widthMm = widthMm;
    s.lengthMm = lengthMm;
    return s;
}

}  // namespace

// The reference stays valid until the program ends, so callers may keep pointers to single sheets.
const std::vector<SheetSpec>& AllSheets() {
    // Initialised once, on the first call, and by the language's rules also when several threads
    // arrive together.
    static const std::vector<SheetSpec> sheets = [] {
        std::vector<SheetSpec> v;
        // The name is more than a label: the tests pass it on the command line and find it in the
        // file names, such as a4-letter-front.ppm.
        SheetSpec letter = sheet("a4-letter", "A4 letter with a colour logo, volunteers' notes on the back", 210, 297);
        letter.front = letterFront();
        letter.back = letterBack();
        // push_back stores a copy, so a sheet has to be complete by then; later changes to the
        // local variable would not reach the list.
        v.push_back(letter);

        SheetSpec report = sheet("a4-report", "A4 text report, blank back", 210, 297);
        report.front = reportFront();
        v.push_back(report);

        SheetSpec memo = sheet("letter-memo", "US Letter text memo, blank back", 215.9, 279.4);
        memo.front = memoFront();
        v.push_back(memo);

        SheetSpec notice = sheet("a5-notice", "A5 text notice, blank back", 148, 210);
        // On paper 148 mm wide, 15 mm margins leave 118 mm for the text, where the default 20 mm
        // would leave 108.
        notice.marginMm = 15;
        notice.front = noticeFront();
        v.push_back(notice);

        SheetSpec card = sheet("card", "business card with a colour logo, blank back", 85, 55);
        // The default margins would leave only 45 by 15 mm of the card; with 6 mm there are 73 by
        // 43 mm for logo, heading and lines.
        card.marginMm = 6;
        card.bodyPoints = 8;
        card.headingPoints = 12;
        card.front = cardFront();
        v.push_back(card);

        SheetSpec receipt = sheet("receipt", "long shop receipt, blank back", 80, 300);
        // Leaves 68 of the 80 mm for the lines, which do not wrap; the default margin would leave
        // 40.
        receipt.marginMm = 6;
        receipt.bodyPoints = 9;
        receipt.headingPoints = 14;
        receipt.front = receiptFront();
        v.push_back(receipt);

        SheetSpec french = sheet("a5-french", "A5 letter in French, blank back", 148, 210);
        french.marginMm = 15;
        // RenderSide treats only "jpn" differently, so this code and "deu" leave the choice of
        // fonts as it is for English.
        french.language = QStringLiteral("fra");
        french.front = frenchFront();
        v.push_back(french);

        SheetSpec german = sheet("a5-german", "A5 notice in German, blank back", 148, 210);
        german.marginMm = 15;
        german.language = QStringLiteral("deu");
        german.front = germanFront();
        v.push_back(german);

        SheetSpec japanese = sheet("a5-japanese", "A5 notice in Japanese, blank back", 148, 210);
        japanese.marginMm = 15;
        japanese.bodyPoints = 12;
        // Must be spelled exactly so: RenderSide compares with this string to choose the CJK face,
        // and another spelling would set the page in the Latin faces.
        japanese.language = QStringLiteral("jpn");
        japanese.front = japaneseFront();
        v.push_back(japanese);
        return v;
    }();
    return sheets;
}

}  // namespace samplesheets
