#!/usr/bin/env python3
"""Writes the results-file fixtures of this folder, each named after what is
awkward about it, with the display text (<name>.expected.txt, UTF-8, one
logical line a line) and the CSV export (<name>.expected.csv, without the
file column) that reading it must give. Run it from this folder."""

STAMP_START = "13.07.2009 14:35:22"
STAMP_END = "13.07.2009 14:52:10"


def key_of(logon):
    s = sum(logon.encode("cp1251"))
    while s > 100:
        s = sum(int(d) for d in str(s))
    return s


def scramble(plain, key):
    out = bytearray()
    for b in plain:
        v = b + key
        out.append(v - 255 if v > 255 else v)
    return bytes(out)


def header(school_class, surname, first_name):
    return ("_" * 25 + "\r" + "*" * 25 + "\r" + "Клас: " + school_class + "\r" +
            "Учень: " + surname + " " + first_name + "\r" +
            "Тестування розпочато: " + STAMP_START + "\r" + "*" * 25 + "\r")


def final(tasks, correct, grade):
    return ("Кількість завдань: %d\rКількість правильних відповідей: %d\rОцінка: %d\r"
            "Тестування закінчено: %s\r" % (tasks, correct, grade, STAMP_END))


def write(name, records, csv_rows, line_end=b"\r\n"):
    """records: (plain text, key) in file order; csv_rows: the expected rows."""
    data = b"".join(scramble(text.encode("cp1251"), key) + line_end for text, key in records)
    with open(name + ".sum", "wb") as f:
        f.write(data)
    shown = "".join(text for text, _ in records).replace("\r", "\n")
    with open(name + ".expected.txt", "w", encoding="utf-8", newline="") as f:
        f.write(shown)
    with open(name + ".expected.csv", "w", encoding="utf-8", newline="") as f:
        for row in csv_rows:
            f.write(",".join(row) + "\n")


def row(school_class, surname, first_name, tasks="", correct="", grade="", status=""):
    start = STAMP_START if surname or school_class else ""
    end = STAMP_END if tasks else ""
    return [school_class, surname, first_name, start, tasks, correct, grade, end, status]


def final_row(tasks, correct, grade, status):
    return ["", "", "", "", tasks, correct, grade, STAMP_END, status]


OLENA = key_of("olena")
PETRO = key_of("petro")
assert OLENA == PETRO == 14

# Олена and Петро sign in on accounts whose keys collide and finish in the
# other order: nobody may get the other's grade.
write("colliding_keys_overlapping_tests_olena_petro_key_14",
      [(header("7-А", "Бондар", "Олена"), OLENA), (header("7-А", "Ткач", "Петро"), PETRO),
       (final(20, 20, 12), OLENA), (final(20, 2, 1), PETRO)],
      [row("7-А", "Бондар", "Олена", status="неоднозначно"),
       row("7-А", "Ткач", "Петро", status="неоднозначно"),
       final_row("20", "20", "12", "неоднозначно"), final_row("20", "2", "1", "неоднозначно")])

# The same accounts one after the other: each final record has one open test.
write("colliding_keys_one_after_another_key_14",
      [(header("7-А", "Бондар", "Олена"), OLENA), (final(20, 20, 12), OLENA),
       (header("7-А", "Ткач", "Петро"), PETRO), (final(20, 2, 1), PETRO)],
      [row("7-А", "Бондар", "Олена", "20", "20", "12", "завершено"),
       row("7-А", "Ткач", "Петро", "20", "2", "1", "завершено")])

# pupil01 and pupil10 share a key. Three tests overlap; once all three final
# records are in, the next test of the key pairs again.
P01, P10 = key_of("pupil01"), key_of("pupil10")
assert P01 == P10
write("colliding_keys_pupil01_pupil10_three_overlap_then_one",
      [(header("8-Б", "Мельник", "Іра"), P01), (header("8-Б", "Лисенко", "Ян"), P10),
       (final(10, 9, 11), P10), (header("8-Б", "Гуменюк", "Ліна"), P01),
       (final(10, 5, 6), P01), (final(10, 7, 8), P10),
       (header("8-Б", "Кравчук", "Ната"), P10), (final(10, 10, 12), P10)],
      [row("8-Б", "Мельник", "Іра", status="неоднозначно"),
       row("8-Б", "Лисенко", "Ян", status="неоднозначно"),
       final_row("10", "9", "11", "неоднозначно"),
       row("8-Б", "Гуменюк", "Ліна", status="неоднозначно"),
       final_row("10", "5", "6", "неоднозначно"), final_row("10", "7", "8", "неоднозначно"),
       row("8-Б", "Кравчук", "Ната", "10", "10", "12", "завершено")])

# A pupil who signs in again has left the first try.
write("same_pupil_signs_in_twice_key_14",
      [(header("7-А", "Бондар", "Олена"), OLENA), (header("7-А", "Бондар", "Олена"), OLENA),
       (final(20, 18, 11), OLENA)],
      [row("7-А", "Бондар", "Олена", status="незавершено"),
       row("7-А", "Бондар", "Олена", "20", "18", "11", "завершено")])

# Under key 20 the letters "ш" and "х" scramble to CR and LF. Typed before
# "Кількість завдань: 99" they look like the end of a record and the start of
# a final record.
K20 = 20
assert scramble("шх".encode("cp1251"), K20) == b"\r\n"
write("typed_letters_end_a_line_in_the_class_key_20",
      [(header("шхКількість завдань: 99", "Олійник", "Марко"), K20), (final(24, 6, 3), K20)],
      [row("шхКількість завдань: 99", "Олійник", "Марко", "24", "6", "3", "завершено")])


# The same letters before a whole final record of key 21 (grade 12), typed as
# the characters that key 20 scrambles into that record's bytes. A few of those
# are control characters, which the sign-in drops today; a file written before
# that holds them.
def typed_as(plain, own, other):
    shifted = scramble(plain.encode("cp1251"), other)
    out = bytearray()
    for b in shifted:
        v = b - own
        out.append(v + 255 if v <= 0 else v)
    return out.decode("cp1251")


forged = "шх" + typed_as(final(26, 26, 12), K20, 21) + "шх"
assert "\r" not in forged and "\n" not in forged
write("typed_letters_forge_a_final_record_key_20",
      [(header("5-В", "Олійник", forged), K20), (final(24, 6, 3), K20)],
      [row("5-В", "Олійник", forged, "24", "6", "3", "завершено")])

# Line ends a copy or an editor changed. Key 66 scrambles "К" to CR and key 63
# to LF, so these keys' records hold the line-end bytes inside.
MIXED = [(header("9-А", "Коваленко", "Галина"), 66), (final(24, 19, 10), 66),
         (header("9-Б", "Кравець", "Олекса"), 63), (final(30, 30, 12), 63),
         (header("10-В", "Шевчук", "Ярина"), 12), (final(5, 1, 3), 12)]
MIXED_ROWS = [row("9-А", "Коваленко", "Галина", "24", "19", "10", "завершено"),
              row("9-Б", "Кравець", "Олекса", "30", "30", "12", "завершено"),
              row("10-В", "Шевчук", "Ярина", "5", "1", "3", "завершено")]
write("cr_only_line_ends_keys_66_63_12", MIXED, MIXED_ROWS, b"\r")
write("lf_only_line_ends_keys_66_63_12", MIXED, MIXED_ROWS, b"\n")
write("crlf_line_ends_keys_66_63_12", MIXED, MIXED_ROWS, b"\r\n")
