#!/usr/bin/env python3
"""Writes the engine sandbox scene (assets/scenes/Sandbox.json). Kept as a script because the hinge
chain is tedious by hand; the JSON it writes is the data the game loads."""
import json
import pathlib

root = pathlib.Path(__file__).resolve().parent.parent


def body(name, pos, collider, color, rotation=0.0, mass=1.0):
    return {"name": name, "position": pos, "rotation": rotation, "components": [
        {"type": "RigidBody", "mass": mass},
        collider,
        {"type": "SpriteRenderer", "followCollider": True, "color": color},
    ]}


def wall(name, pos, size):
    return {"name": name, "position": pos, "components": [
        {"type": "BoxCollider", "size": size, "friction": 0.6},
        {"type": "SpriteRenderer", "followCollider": True, "color": "#4a5160"},
    ]}


chain = [{"name": "ChainAnchor", "position": [5.0, 9.0], "components": [
    {"type": "RigidBody", "bodyType": "Static"},
    {"type": "CircleCollider", "radius": 0.2},
    {"type": "SpriteRenderer", "followCollider": True, "color": "#d0d0d0"},
]}]
previous = "ChainAnchor"
for i in range(10):
    link = body(f"ChainLink{i}", [5.0 + 0.6 * (i + 1), 9.0], {"type": "BoxCollider", "size": [0.6, 0.15]},
                "#e0a040" if i % 2 == 0 else "#c07830", mass=0.3)
    link["components"].append({"type": "HingeJoint", "connectedBody": previous, "anchor": [-0.3, 0.0],
                               "useLimits": True, "lowerAngle": -80, "upperAngle": 80})
    chain.append(link)
    previous = f"ChainLink{i}"

props = [
    body("Box1", [-4.0, 4.0], {"type": "BoxCollider", "size": [1.0, 1.0]}, "#5fa8d3", rotation=20),
    body("Box2", [-2.5, 6.0], {"type": "BoxCollider", "size": [1.5, 0.8]}, "#62b6cb", rotation=-10),
    body("Ball1", [-1.0, 5.0], {"type": "CircleCollider", "radius": 0.5, "bounciness": 0.4}, "#f25f5c"),
    body("Capsule1", [1.0, 5.0], {"type": "CapsuleCollider", "size": [0.6, 1.6]}, "#70c1b3", rotation=30),
    body("Wedge1", [2.5, 6.0], {"type": "PolygonCollider", "points": [[-0.6, -0.4], [0.6, -0.4], [0.0, 0.6]]},
         "#ffe066"),
]

ui = {"name": "Canvas", "components": [
    {"type": "Canvas", "scaling": "ScaleWithScreenSize", "referenceResolution": [1920, 1080], "match": 0.5},
    {"type": "UiRect"},
], "children": [
    {"name": "DropButton", "components": [
        {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
         "anchoredPosition": [40, -40], "sizeOffset": [360, 110]},
        {"type": "Image", "color": "#2d6a4f"},
        {"type": "Button", "onClick": [{"target": "Dropper", "component": "SandboxDropper",
                                        "operation": "DropBodies"}]},
    ], "children": [{"name": "Label", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1]},
        {"type": "Text", "text": "Drop bodies", "fontSize": 48, "alignment": "Center", "color": "#ffffff",
         "raycastTarget": False},
    ]}]},
    {"name": "GravityToggle", "components": [
        {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
         "anchoredPosition": [40, -180], "sizeOffset": [360, 90]},
        {"type": "Image", "color": "#00000000"},
        {"type": "Toggle", "on": True, "checkmark": "Canvas/GravityToggle/Box/Check",
         "onValueChanged": [{"target": "Dropper", "component": "SandboxDropper", "operation": "SetGravity"}]},
    ], "children": [
        {"name": "Box", "components": [
            {"type": "UiRect", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
             "sizeOffset": [70, 70]},
            {"type": "Image", "color": "#e9ecef"},
        ], "children": [{"name": "Check", "components": [
            {"type": "UiRect", "anchorMin": [0.2, 0.2], "anchorMax": [0.8, 0.8]},
            {"type": "Image", "color": "#2d6a4f", "raycastTarget": False},
        ]}]},
        {"name": "Label", "components": [
            {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [50, 0],
             "sizeOffset": [-100, 0]},
            {"type": "Text", "text": "Gravity", "fontSize": 44, "alignment": "Left", "color": "#ffffff",
             "raycastTarget": False},
        ]},
    ]},
]}

scene = {"name": "Sandbox", "settings": {"physics": {"gravity": [0, -9.81]}}, "entities": [
    {"name": "Main Camera", "position": [0, 3, -10], "components": [
        {"type": "Camera", "orthographicSize": 8, "backgroundColor": "#1b1f2a", "isMain": True}]},
    wall("Floor", [0, -4.5], [30, 1]),
    wall("LeftWall", [-14.5, 3], [1, 16]),
    wall("RightWall", [14.5, 3], [1, 16]),
    wall("Step", [-8, -3.5], [4, 1]),
    *props,
    *chain,
    {"name": "Dropper", "components": [{"type": "SandboxDropper", "bodyTemplate": "Sandbox/Crate", "count": 5}]},
    ui,
]}

crate = body("Crate", [0, 0], {"type": "BoxCollider", "size": [0.8, 0.8], "friction": 0.5}, "#a98467")

(root / "assets/scenes/Sandbox.json").write_text(json.dumps(scene, indent=1) + "\n")
(root / "assets/templates/Sandbox").mkdir(parents=True, exist_ok=True)
(root / "assets/templates/Sandbox/Crate.json").write_text(json.dumps(crate, indent=1) + "\n")
