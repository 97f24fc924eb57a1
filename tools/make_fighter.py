#!/usr/bin/env python3
"""Writes the fighter template (assets/templates/Fighters/Fighter.json), its movement record
(assets/data/Movement/Fighter.json) and the fighter sandbox scene (assets/scenes/FighterSandbox.json).
The body is laid out here in one place, so that sizes, masses and joint limits stay consistent; the JSON
it writes is the data the game loads."""
import json
import pathlib

root = pathlib.Path(__file__).resolve().parent.parent

GROUND_LAYER = 8
FIGHTER_LAYER = 9
GROUND_MASK = 1 << GROUND_LAYER

SKIN = "#f1c27d"
SHIRT = "#3a86ff"
SHIRT_BACK = "#2a64c0"
TROUSERS = "#6c757d"
TROUSERS_BACK = "#495057"


def limb(name, pos, collider, mass, color, order, limb_fields=None, joint=None, extra=None, children=None):
    comps = [
        {"type": "RigidBody", "mass": mass, "angularDamping": 0.5},
        collider,
        {"type": "RagdollLimb", **(limb_fields or {})},
        {"type": "SpriteRenderer", "followCollider": True, "color": color, "sortingOrder": order},
    ]
    if joint:
        comps.append({"type": "HingeJoint", **joint})
    comps += extra or []
    e = {"name": name, "layer": FIGHTER_LAYER, "position": pos, "components": comps}
    if children:
        e["children"] = children
    return e


def box(w, h, friction=0.6):
    return {"type": "BoxCollider", "size": [w, h], "friction": friction}


def capsule(w, h, friction=0.8):
    return {"type": "CapsuleCollider", "size": [w, h], "friction": friction}


def hinge(to, anchor, lower, upper, limits=True):
    return {"connectedBody": to, "anchor": anchor, "useLimits": limits, "lowerAngle": lower, "upperAngle": upper}


# Heights: the root sits at the hips; the feet end 1.15 below, the head tops out 1.45 above.
FOOT = {"isActiveGroundDetection": True, "groundLayer": GROUND_MASK, "groundCheckOriginOffset": [0.0, -0.22],
        "groundCheckRadius": 0.3}
# A torso that sits on a ledge, its legs over the edge, stands there: it can jump off. The circle is
# narrower than the torso, so a wall beside it is no ground.
SEAT = {"isActiveGroundDetection": True, "groundLayer": GROUND_MASK, "groundCheckOriginOffset": [0.0, -0.45],
        "groundCheckRadius": 0.2}
# The torso and thighs slide along walls and ledges: walking into a platform's side, or hanging a thigh
# over its corner, would otherwise hold the fighter up there by friction, its feet off the ground.
SLIDING = 0.0
THIGH_FRICTION = 0.1

limbs = [
    limb("Torso", [0.0, 0.45], box(0.5, 0.9, friction=SLIDING), 8.0, SHIRT, 1, {"isCenterOfRagdoll": True, **SEAT},
         children=[{"name": "AimPoint", "position": [5.0, 2.0], "components": [{"type": "FollowMouse"}]}]),
    limb("Head", [0.0, 1.17], {"type": "CircleCollider", "radius": 0.26, "friction": 0.5}, 2.0, SKIN, 2, {},
         hinge("Torso", [0.0, -0.24], -35, 35)),
    limb("UpperArmBack", [0.0, 0.63], capsule(0.16, 0.46), 1.5, SHIRT_BACK, -2, {},
         hinge("Torso", [0.0, 0.2], -150, 150)),
    limb("LowerArmBack", [0.0, 0.21], capsule(0.14, 0.42), 1.0, SKIN, -2, {},
         hinge("UpperArmBack", [0.0, 0.19], -140, 10)),
    limb("HandBack", [0.0, -0.06], {"type": "CircleCollider", "radius": 0.09}, 0.6, SKIN, -2, {"muscleForce": 0.5},
         hinge("LowerArmBack", [0.0, 0.06], -60, 60),
         extra=[{"type": "Grab", "grabMode": "Fixed", "grabLayer": 1 << FIGHTER_LAYER}]),
    limb("UpperLegBack", [0.0, -0.26], capsule(0.22, 0.56, THIGH_FRICTION), 2.5, TROUSERS_BACK, -1, {},
         hinge("Torso", [0.0, 0.24], -100, 100)),
    limb("LowerLegBack", [0.0, -0.84], capsule(0.2, 0.62), 2.0, TROUSERS_BACK, -1, FOOT,
         hinge("UpperLegBack", [0.0, 0.27], -120, 5)),
    limb("UpperLegFront", [0.0, -0.26], capsule(0.22, 0.56, THIGH_FRICTION), 2.5, TROUSERS, 3, {},
         hinge("Torso", [0.0, 0.24], -100, 100)),
    limb("LowerLegFront", [0.0, -0.84], capsule(0.2, 0.62), 2.0, TROUSERS, 3, FOOT,
         hinge("UpperLegFront", [0.0, 0.27], -120, 5)),
    limb("UpperArmFront", [0.0, 0.63], capsule(0.16, 0.46), 1.5, SHIRT, 4, {},
         hinge("Torso", [0.0, 0.2], 0, 0, limits=False)),
    limb("LowerArmFront", [0.0, 0.21], capsule(0.14, 0.42), 1.0, SKIN, 4, {},
         hinge("UpperArmFront", [0.0, 0.19], -140, 10)),
    limb("HandFront", [0.0, -0.06], {"type": "CircleCollider", "radius": 0.09}, 0.6, SKIN, 4, {},
         hinge("LowerArmFront", [0.0, 0.06], -60, 60),
         extra=[{"type": "Interact", "root": ".", "parent": "HandFront", "position": "HandFront/Grip"}],
         children=[{"name": "Grip", "position": [0.0, -0.05]}]),
]

fighter = {
    "name": "Fighter", "tag": "ragdoll", "layer": FIGHTER_LAYER,
    "components": [
        {"type": "RagdollCreature", "centerObj": "Torso", "movement": "Movement/Fighter",
         "useAnimation": True, "animator": "."},
        {"type": "Animator", "parameters": ["WalkR", "WalkL"]},
        {"type": "LimbWalkCycle", "animator": ".",
         "upperLegs": ["UpperLegFront", "UpperLegBack"], "lowerLegs": ["LowerLegFront", "LowerLegBack"],
         "hipSwing": 28, "kneeBend": 40, "cyclesPerSecond": 3.0},
        {"type": "RagdollCreatureController", "movement": "Movement/Fighter"},
        {"type": "DisableCollider2D"},
        {"type": "PlayerController", "interact": "HandFront", "body": "Torso"},
        {"type": "Health"},
        {"type": "RagdollLimbIK", "fMouse": "Torso/AimPoint", "ikTarget": "Torso/AimPoint",
         "firstLimb": "HandFront", "lastLimb": "UpperArmFront", "chainLengthResolver": "Automatic",
         "chainLength": 2, "isActive": True, "ikMuscleForce": 1.0},
    ],
    "children": limbs,
}

movement = {"movementSpeed": 18, "movementLerpFactor": 25, "jumpMovementSpeed": 8, "jumpDelay": 0.75,
            "highForce": 240, "blueForce": 350, "jumpForce": 200, "jumpGravityScale": 2.0,
            "fallGravityScale": 2.0, "groundGravityScale": 0.5, "isRemoveYVelocityBeforeJumping": True,
            "isRemoveXVelocityBeforeDirectionSwitch": True, "isSmootherWalking": False}


def ground(name, pos, size, color="#4a5160"):
    return {"name": name, "layer": GROUND_LAYER, "position": pos, "components": [
        {"type": "BoxCollider", "size": size, "friction": 0.8},
        {"type": "SpriteRenderer", "followCollider": True, "color": color, "sortingOrder": -10},
    ]}


def stick(name, anchor, pos, index):
    return {"name": name, "components": [
        {"type": "UiRect", "anchorMin": anchor, "anchorMax": anchor, "pivot": [0.5, 0.5],
         "anchoredPosition": pos, "sizeOffset": [300, 300]},
        {"type": "Image", "color": "#ffffff30", "round": True},
        {"type": "ScrollView", "content": f"Canvas/{name}/Knob", "movement": "Clamped",
         "onValueChanged": [{"target": f"Canvas/{name}", "component": "SimpleTouchController",
                             "operation": "OnValueChanged"}]},
        {"type": "PointerBindings",
         "onBeginDrag": [{"target": f"Canvas/{name}", "component": "SimpleTouchController", "operation": "BeginDrag"}],
         "onEndDrag": [{"target": f"Canvas/{name}", "component": "SimpleTouchController", "operation": "EndDrag"}],
         "onPointerEnter": [{"target": f"Canvas/{name}", "component": "SimpleTouchController",
                             "operation": "OnPointerEnter"}],
         "onPointerExit": [{"target": f"Canvas/{name}", "component": "SimpleTouchController",
                            "operation": "OnPointerExit"}]},
        {"type": "SimpleTouchController", "handle": f"Canvas/{name}", "joystickArea": f"Canvas/{name}/Knob",
         "controllerIndex": index},
    ], "children": [{"name": "Knob", "components": [
        {"type": "UiRect", "sizeOffset": [130, 130]},
        {"type": "Image", "color": "#ffffffa0", "raycastTarget": False, "round": True},
    ]}]}


canvas = {"name": "Canvas", "components": [
    {"type": "Canvas", "scaling": "ScaleWithScreenSize", "referenceResolution": [1920, 1080], "match": 0.5},
    {"type": "UiRect"},
], "children": [
    stick("MoveStick", [0, 0], [260, 260], 0),
    stick("AttackStick", [1, 0], [-560, 260], 1),
    {"name": "JumpButton", "components": [
        {"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0], "pivot": [0.5, 0.5],
         "anchoredPosition": [-200, 220], "sizeOffset": [220, 220]},
        {"type": "Image", "color": "#ffd16690", "round": True},
        {"type": "PointerBindings",
         "onPointerDown": [{"target": "GamePlay", "component": "GamePlay", "operation": "JumpClickedDown"}],
         "onPointerUp": [{"target": "GamePlay", "component": "GamePlay", "operation": "JumpClickedUp"}]},
    ], "children": [{"name": "Label", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1]},
        {"type": "Text", "text": "Jump", "fontSize": 56, "alignment": "Center", "color": "#ffffff"},
    ]}]},
    {"name": "Help", "components": [
        {"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
         "anchoredPosition": [30, -24], "sizeOffset": [1400, 60]},
        {"type": "Text", "text": "A/D or the left stick: walk   Space: jump   R: go limp and back   drag the sticks with the mouse",
         "fontSize": 30, "alignment": "Left", "color": "#c8ccd6"},
    ]},
]}

scene = {"name": "FighterSandbox", "settings": {"physics": {"gravity": [0, -9.81]}}, "entities": [
    {"name": "Main Camera", "position": [0, 1.5, -10], "components": [
        {"type": "Camera", "orthographicSize": 6, "backgroundColor": "#1b1f2a", "isMain": True},
        {"type": "CameraFollow", "followTransform": "Player/Torso"}]},
    ground("Floor", [0, -2.0], [80, 1.0]),
    ground("Step", [8, -1.25], [4, 0.5]),
    ground("Platform", [-8, 1.0], [5, 0.4], "#5c6478"),
    ground("LeftWall", [-30, 3], [1, 12]),
    ground("RightWall", [30, 3], [1, 12]),
    {"template": "Fighters/Fighter", "name": "Player", "position": [0, -0.35]},
    {"name": "GamePlay", "components": [
        {"type": "GamePlay", "localPlayer": "Player", "MoveController": "Canvas/MoveStick",
         "AttackController": "Canvas/AttackStick"},
        {"type": "DesktopStickDriver"},
        {"type": "RagdollSwitcher"},
        {"type": "InputSystemSwitcher"},
    ]},
    canvas,
]}


def write(rel, data):
    path = root / rel
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(data, indent=1) + "\n")


write("assets/templates/Fighters/Fighter.json", fighter)
write("assets/data/Movement/Fighter.json", movement)
write("assets/scenes/FighterSandbox.json", scene)
