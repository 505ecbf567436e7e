#!/usr/bin/python3
"""Item analysis at a real desktop: after an exam a teacher opens the statistics of the results
listed on Quorinth's results page and exports them to a spreadsheet.

The demonstration content with 300 attempts (`quorinthctl demo --attempts 300`). In `quorinth`
(logged in as "admin"): the "Test Results" page, "Apply" with both dates empty lists every
attempt, "Statistics..." opens "Item Analysis" on the test group with most finished attempts
(counted with sqlite3), whose items fill the table and whose totals and items show in the two
charts; Enter on the table's first row shows its question, Escape closes it; "Export..." writes
an XLSX file through the file dialog, read back for its "Test" and "Items" sheets; Escape closes
the window.

Usage: statistics_day.py --bin BUILD/bin --work FOLDER [--shots FOLDER]
Exit code 0 when everything was as expected.
"""
import os
import re
import sys
import zipfile

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import (driver_main, expect, log_in_as_admin, message_box, quorinthctl, run_drive, sqlite,  # noqa: E402
                     window_showing)  # noqa: E402

TITLE = 'statistics desktop'
ATTEMPTS = 300


def busiest_group(db):
    """The test group with most finished attempts, and how many: what the chooser starts on."""
    rows = sqlite(db, 'SELECT result_test_group_name, count(*) FROM results_students WHERE result_test_finished = 1 '
                      'GROUP BY test_group_ID, result_test_group_name ORDER BY 2 DESC, 1 LIMIT 1')
    return rows[0][0], int(rows[0][1])


def open_statistics(d, admin, db):
    d.click(d.find(admin, 'list item', 'Test Results'))
    d.click(d.find(admin, 'push button', 'Apply'))
    total = int(sqlite(db, 'SELECT count(*) FROM results_students')[0][0])
    d.find(admin, 'label', f'Record 1 from {total}', timeout=20)
    d.screenshot('results-page')
    d.click(d.find(admin, 'push button', 'Statistics...'))
    window = d.window('Item Analysis', timeout=30)
    group, finished = busiest_group(db)
    d.find(window, 'combo box', f'{group} (attempts: {finished})')
    d.find(window, 'label', str(finished))  # "Attempts:" of the whole test
    table = d.find(window, 'table', 'Items')
    cells = d.find_all(table, 'table cell')
    expect(len(cells) >= 20, f'the item table shows {len(cells)} cells')
    headings = {h.name for h in d.find_all(table, 'table column header')}
    for heading in ('Bank', 'Question', 'Facility', 'Discrimination', 'Flags'):
        expect(heading in headings, f'no {heading!r} column; the headings are {sorted(headings)!r}')
    for chart in ('Totals of the attempts', 'Facility and discrimination'):
        e = d.extents(d.find(window, None, chart))
        expect(e.width >= 250 and e.height >= 200, f'the chart {chart!r} is {e.width}x{e.height}')
    return window, table, group, finished


def show_first_question(d, window, table):
    first = d.find_all(table, 'table cell')[1]  # the first row's question
    d.click(first)
    d.key('Return')
    item = d.window('Item')
    question = d.text(d.find(item, None, 'Question'))
    expect(question.strip() != '', 'the question window shows no question')
    d.screenshot('item-question')
    d.key('Escape')
    d.wait_for(lambda: not window_showing(d, 'Item'), 'the question window to close')
    return question


def export(d, window, work, group):
    target = os.path.join(work, 'statistics.xlsx')
    d.click(d.find(window, 'push button', 'Export...'))
    d.window('Export Item Analysis')
    d.pause(0.5)
    d.key('ctrl+a')
    d.type_text(target)
    d.key('Return')
    _box, text = message_box(d)
    expect('statistics.xlsx' in text, f'unexpected message: {text!r}')
    d.key('Return')
    d.wait_for(lambda: not window_showing(d, 'Quorinth'), 'the message to close')
    expect(os.path.exists(target), f'{target} was not written')
    with zipfile.ZipFile(target) as book:
        sheets = re.findall(r'<sheet name="([^"]+)"', book.read('xl/workbook.xml').decode('utf-8'))
        expect(sheets[:2] == ['Test', 'Items'], f'the workbook has the sheets {sheets!r}')
        text = ' '.join(book.read(n).decode('utf-8', 'replace') for n in book.namelist() if n.endswith('.xml'))
    # The demonstration's term examination draws its tests at random: no whole-test figures.
    for expected in ('Facility', 'Discrimination', group, 'attempts drew different tests'):
        expect(expected in text, f'{expected!r} is not in the workbook')
    return target


def run(args):
    def drive(d, _home, _logs):
        db_folder = os.path.join(args.work, 'db')
        db = os.path.join(db_folder, 'Quorinth.mdb')
        ctl = os.path.join(args.bin, 'quorinthctl')
        quorinthctl(d, ctl, 'demo', db_folder, '--attempts', str(ATTEMPTS))
        quorinthctl(d, ctl, 'admin-db', db_folder)
        d.start()
        admin = log_in_as_admin(d, args.bin)
        print('-- Statistics... from the results page', flush=True)
        window, table, group, finished = open_statistics(d, admin, db)
        d.screenshot('item-analysis')
        print('-- an item in full', flush=True)
        show_first_question(d, window, table)
        print('-- exported to XLSX', flush=True)
        target = export(d, window, args.work, group)
        d.key('Escape')
        d.wait_for(lambda: not window_showing(d, 'Item Analysis'), 'the Item Analysis window to close')
        print(f'{TITLE}: {group!r} analysed over {finished} attempts, exported to {target}', flush=True)

    return run_drive(TITLE, args.work, drive, args.shots)


def main():
    def arguments(parser):
        parser.add_argument('--bin', required=True, help='folder with quorinth and quorinthctl')
        parser.add_argument('--shots', help='a folder to copy the screenshots into')
    return driver_main(__doc__, TITLE, arguments, run)


if __name__ == '__main__':
    sys.exit(main())
