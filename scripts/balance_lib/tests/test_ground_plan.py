import json
import os
import tempfile
import unittest

from balance_lib import ground_plan

TEMPLATE = {
    "name": "Yard",
    "components": [{"type": "LevelView", "destinations": ["Marks/A", "Marks/Missing"],
                    "enemiesSpawnPoints": ["Marks/Gate"], "grabbedNeutralsDestPos": "Marks/Drop"}],
    "children": [
        {"name": "Ground", "components": [
            {"type": "NavMeshSource", "kind": "ground", "size": [40, 0, 20], "center": [0, 0, 0]}]},
        # A shed turned a quarter (yaw 90: its +z side faces +x), inside a group moved and
        # stretched.
        {"name": "Block", "transform": {"position": [10, 0, 0], "scale": [2, 1, 2]}, "children": [
            {"name": "Shed", "transform": {"position": [1, 0, 0], "rotation": [0, 90, 0]},
             "components": [{"type": "NavMeshSource", "kind": "obstacle", "size": [2, 3, 4],
                             "center": [0, 1.5, 1]}]}]},
        {"name": "Marks", "transform": {"position": [0, 0, 5]}, "children": [
            {"name": "A", "transform": {"position": [1, 0, 1]}},
            {"name": "Gate", "transform": {"position": [-18, 0, 0]}},
            {"name": "Drop", "transform": {"position": [18, 0, -10]}}]},
    ],
}


class GroundPlanTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        d = self.tmp.name
        os.makedirs(os.path.join(d, "prefabs"))
        with open(os.path.join(d, "prefabs", "yard.json"), "w") as f:
            json.dump(TEMPLATE, f)
        with open(os.path.join(d, "prefabs.json"), "w") as f:
            json.dump({"levelPrefabs": ["prefabs/other.json", "prefabs/yard.json"]}, f)
        with open(os.path.join(d, "levels.json"), "w") as f:
            json.dump({"levelModels": [{"prefabId": 1}, {"prefabId": 7}]}, f)

    def tearDown(self):
        self.tmp.cleanup()

    def test_rectangles_and_places_land_where_the_level_puts_them(self):
        plan = ground_plan.load(self.tmp.name, 0)
        self.assertEqual(plan.template, os.path.join("prefabs", "yard.json"))
        self.assertEqual(plan.ground, [[(-20, -10), (20, -10), (20, 10), (-20, 10)]])
        # Shed origin: 10 + 2 * 1 = 12 on x. Its box spans x -1..1, z -1..3; stretched by 2 and
        # turned, local z runs along +x (10..18) and local x along -z (-2..2).
        [shed] = plan.obstacles
        xs = sorted(round(p[0], 6) for p in shed)
        zs = sorted(round(p[1], 6) for p in shed)
        self.assertEqual((xs[0], xs[-1]), (10.0, 18.0))
        self.assertEqual((zs[0], zs[-1]), (-2.0, 2.0))
        self.assertEqual(plan.destinations, [(1.0, 6.0)])  # the missing mark is left out
        self.assertEqual(plan.enemy_spawns, [(-18.0, 5.0)])
        self.assertEqual(plan.drop_point, (18.0, -5.0))
        self.assertEqual(plan.bounds(), (-20, 20, -10, 10))

    def test_a_level_without_a_template_is_an_error(self):
        for level in (1, 5):
            with self.subTest(level=level):
                with self.assertRaises(ground_plan.PlanError):
                    ground_plan.load(self.tmp.name, level)


if __name__ == "__main__":
    unittest.main()
