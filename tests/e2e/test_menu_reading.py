"""The harness reads the tray menu off the screen whatever font Wine has:
pictures of real menus (taken by menu_pictures.py), one drawn with a
substitute font (items 17 px high) and two with Wine's own (paused and off,
the same height)."""

import os
import unittest

from harness import VISIBILITY, match_layout, menu_layout, menu_rows, picture_file

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def states(rows):
    return [state for state in VISIBILITY if match_layout(rows, menu_layout(state)) is not None]


class MenuReading(unittest.TestCase):
    def test_state_and_items_from_the_picture(self):
        cases = [  # picture, state, {item: its middle row}
            ("menu-gravando-dejavu.png", "recording",
             {"Pausar 15 minutos": 36, "Pausar até amanhã às 8h": 70, "Desligar": 88,
              "Abrir a pasta das gravações": 131, "Ver o relatório de hoje": 148, "Procurar…": 181,
              "Apagar…": 199, "Configurações…": 216}),
            ("menu-pausado-tahoma.png", "paused", {"Ligar agora": 36, "Desligar": 52, "Ver o relatório de hoje": 109,
                                                   "Ver a semana": 124}),
            ("menu-desligado-tahoma.png", "off", {"Ligar agora": 36, "Ver o relatório de hoje": 93,
                                                  "Procurar…": 124, "Configurações…": 157,
                                                  "Fechar o Gravador": 172}),
        ]
        for name, state, middles in cases:
            with self.subTest(name):
                rows = menu_rows(picture_file(os.path.join(FIXTURES, name)))
                self.assertEqual(states(rows), [state])
                items = match_layout(rows, menu_layout(state))
                for item, middle in middles.items():
                    self.assertLessEqual(abs(items[item] - middle), 2, (item, items[item]))

    def test_a_lit_item_is_not_read(self):
        width, height, rows = picture_file(os.path.join(FIXTURES, "menu-pausado-tahoma.png"))
        lit = [list(row) for row in rows]
        for y in range(28, 44):  # "Ligar agora" under the pointer
            lit[y] = [(10, 36, 106) if (x > 2 and x < width - 3 and p == (255, 255, 255)) else p
                      for x, p in enumerate(lit[y])]
        self.assertEqual(menu_rows((width, height, lit)), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
